// Changes a global setting for one scope and puts the old value back when
// the scope ends, however it ends (a failed assertion included).
#pragma once

template <class T>
class ScopedSetting
{
public:
    ScopedSetting(T (*get)(), void (*set)(T), T value) : m_set(set), m_old(get()) { set(value); }
    ~ScopedSetting() { m_set(m_old); }
    ScopedSetting(const ScopedSetting &) = delete;
    ScopedSetting &operator=(const ScopedSetting &) = delete;

private:
    void (*m_set)(T);
    T m_old;
};
