// Fails chosen changes of the drive through the store's syscall hook, so a
// full drive, a failing device or a pulled stick is met without root.
#pragma once

#include "durable.h"

#include <cstring>
#include <string>
#include <vector>

// While it lives, the store's changes whose op matches are counted; the nth
// one (1-based; 0 only counts) fails with err, and with sticky every
// matching one after it too. op "fsync-folder" matches the fsync of a
// folder only, "*" every change.
class syscall_fault {
public:
    syscall_fault(const char *op, int nth, int err, bool sticky = false)
        : op_(op), nth_(nth), err_(err), sticky_(sticky)
    {
        current() = this;
        fs_syscall_hook = hook;
    }
    ~syscall_fault()
    {
        fs_syscall_hook = nullptr;
        current() = nullptr;
    }
    syscall_fault(const syscall_fault &) = delete;
    syscall_fault &operator=(const syscall_fault &) = delete;

    int seen() const { return seen_; }
    // The changes refused so far, as "op path".
    const std::vector<std::string> &refused() const { return refused_; }
    void forget_refused() { refused_.clear(); }

private:
    static syscall_fault *&current()
    {
        static syscall_fault *f = nullptr;
        return f;
    }

    bool matches(const char *op, const char *path) const
    {
        if (op_ == "*")
            return true;
        if (op_ == "fsync-folder")
            return strcmp(op, "fsync") == 0 && *path;
        return op_ == op;
    }

    static int hook(const char *op, const char *path)
    {
        syscall_fault *f = current();
        if (!f || !f->matches(op, path))
            return 0;
        ++f->seen_;
        if (f->nth_ > 0 && (f->seen_ == f->nth_ || (f->sticky_ && f->seen_ > f->nth_))) {
            f->refused_.push_back(std::string(op) + " " + path);
            return f->err_;
        }
        return 0;
    }

    std::string op_;
    int nth_, err_;
    bool sticky_;
    int seen_ = 0;
    std::vector<std::string> refused_;
};
