// The store's one write path. Every call gathers what it changes here and
// commits it in an order that keeps the vault sound at every instant:
//   1. new object files reach the drive (their bytes and their names);
//   2. the record of items being moved between folders is written;
//   3. each changed folder index is written once, in an order that never
//      drops a name: a new folder before its parent, a move's destination
//      before its source;
//   4. object files that no index names any more are deleted;
//   5. the record of moves is brought up to date.
// A crash at any point loses at most the uncommitted work, never an object
// that a durable index names.
//
// Outside an explicit batch each fs_* call is a batch of its own, committed
// before the call returns; the indexes it read or wrote stay in memory for
// the next call while the attached vault folder is the claimed one. Inside one (fs_batch_begin), folder indexes stay in
// memory between calls, objects are written without a sync each, and the
// work is committed at fs_batch_end, or by itself once it grows past a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

struct dir_index;

// One fs_* call that reads or changes folder indexes: holds the store's
// tree lock for its duration and opens a batch of its own when no batch is
// open. The destructor commits that batch.
class store_call {
public:
    store_call();
    ~store_call();
    store_call(const store_call &) = delete;
    store_call &operator=(const store_call &) = delete;
    // Commits the call's own batch now. rc, or -1 with the errno of the
    // commit when rc >= 0 and the commit failed.
    int done(int rc);

private:
    std::unique_lock<std::recursive_mutex> lock_;
    bool own_ = false;
};

// True while a call runs or an explicit batch is open: indexes are then lent
// from and given back to the batch instead of being read and written.
bool batch_active();
// True while an explicit batch is open.
bool batch_is_explicit();

// Explicit batches nest: begin counts up, end commits everything pending and
// counts down. 0, or -1 with errno (EBADF detached; the commit's errno).
int batch_begin();
int batch_end();
// Commits what is pending now, the batch staying open. 0 or -1 with errno.
int batch_commit();
// Forgets everything pending without writing (at detach, after a commit).
void batch_forget();
// Forgets the indexes kept in memory between calls (the drive is read again).
void batch_forget_indexes();
// Forgets the kept index at path, unless lent (written past the batch).
void batch_forget_index(const char *path);

// Inside fs_login / fs_passwd: indexes are read from the drive, not the batch.
class batch_bypass {
public:
    batch_bypass();
    ~batch_bypass();
};

// The index at path: lent to ix from the batch (true), or false when the
// batch does not hold it (the caller loads it; index_load_path marks it so
// its close gives it to the batch).
bool batch_lend_index(dir_index *ix, const char *prefix, const char *path);
// Takes ix's content back into the batch (changed bits make it dirty); ix is
// left empty.
void batch_return_index(dir_index *ix);

// A new object file written for this batch, not yet flushed. new_folder:
// its object folder was created for it.
void batch_add_object(const char *path, bool new_folder, uint64_t bytes);
// An object file that stops being named once the batch is committed.
void batch_doom(const unsigned char *id);
// An object whose entry moves between two folders: until both indexes are
// written it may be named twice.
void batch_moved(const unsigned char *id);
// The index at first_path is written before the one at then_path when the
// batch commits (a new folder's index before its parent's; a move's
// destination before its source).
void batch_order(const char *first_path, const char *then_path);
// True when the batch holds or has doomed the object at path (so a new id
// must not take it although no file stands there yet).
bool batch_claims(const char *object_path);
// True when the open explicit batch has grown past its bound.
bool batch_over_bound();

// Objects named twice after an interrupted move ("moves" in the vault
// folder): removing one name keeps the object. For tests and the commit.
bool moves_record_holds(const unsigned char *id);
// The record's ids (lower-case hex), and its rewrite with ids (removed when
// empty; 0 or -1 with errno). For the reclaim at sign-in, which keeps only
// the ids that two entries still name.
std::set<std::string> moves_record_ids();
int moves_record_replace(const std::set<std::string> &ids);
