// The vault store: the encrypted folder ".Quorvault" at the root of a drive,
// presented as a small file system with its own folder tree.
//
// Every function returns a count, a handle or 0 on success and -1 (or
// nullptr) with the reason in errno on failure. Paths are vault paths:
// '\' counts as '/', repeated separators collapse, "." and ".." are
// resolved and leading '/' removed, so "", "/" name the top folder and
// "/a/b", "a/b", "//a//b" name the same item. Names compare ignoring ASCII
// letter case. The character '?' is reserved for file parts: a new name
// holding it, and "." or ".." as a name, fail with EINVAL.
//
// One vault is attached at a time, and attaching takes an exclusive claim on
// it, so no second program writes it meanwhile. Calls run on the caller's
// thread; a call writing a folder index of 128 KiB or more hashes it on a
// second thread while encrypting, joined before the call returns. Only a
// handle of a large file (4 MiB or more, FS_PIPELINE_MIN_SIZE, on two cores
// or more) keeps threads of its own: one open for writing deflates on worker
// threads (up to four with ISA-L, eight with zlib), encrypts on one more and
// writes on another (its encode pipeline); one open for reading reads and
// decrypts ahead of the caller on one thread and inflates on up to four more
// (its read-ahead). They start in fs_open and are joined before the fs_close
// that ends the handle returns, or the fs_umount that closes it; none
// outlives its handle.
// Calls that read or change folder indexes run one at a time under the
// store's own lock. A handle's fs_read / fs_write / fs_close hold that
// handle's own mutex. Every call below other than fs_mount fails with EBADF
// while detached. A vault folder, index, object or lock file that is a
// symbolic link is never written through; reading one fails with ELOOP, as
// does a walk that meets a folder already on its path (a damaged index that
// lists itself or an ancestor).
//
// Durability: a change is on the drive when its call returns (inside a batch
// when the batch commits, see fs_batch_begin); a crash at any instant leaves
// a vault that signs in, with every listed file readable.
#ifndef QUORVAULT_FS_H
#define QUORVAULT_FS_H

#include <cstdint>

// A failed write or sync. A call returns success only once its change is on
// the drive: every write, rename and folder sync it needs has succeeded. A
// call whose write or sync fails returns -1 with that errno (fs_config_set
// its code 4), and each item it changed then holds its old state or its new
// one, each whole, never a mix: a sync that fails after a rename (a drive
// pulled at that instant) leaves it to the drive which of the two it kept.
// After a failed batch commit, each file of the batch stands whole or as it
// was before the batch; nothing committed earlier is lost.
//
// The claim. fs_login and every change (fs_open for writing, fs_unlink,
// fs_rename, fs_mkdir, fs_rmdir, fs_passwd, fs_config_set) need the
// exclusive claim on the vault folder; one made or swapped in after
// attaching is claimed then. They fail with EBUSY (fs_config_set -1) while
// another program holds it, and a change fails with ENOENT while there is
// no vault folder (fs_mkfs makes one).
//
// An object folder (".Quorvault/xx") that is a symbolic link counts as a
// linked object: nothing in it is read, made, rewritten or removed through
// it. Reading, writing or unlinking a file or folder kept there fails with
// ELOOP; fs_rmdir drops the folder's name and leaves its index where it is.

// A file's contents are cut into parts of this many bytes; part n >= 1 is
// listed in the folder index as "name?n" and hidden from listings.
constexpr uint64_t FS_PART_SIZE = 536870912ull;

// At most FS_MAX_HANDLES handles are open at once (64 blocks of 32).
constexpr int FS_HANDLE_BLOCKS = 64;
constexpr int FS_HANDLE_BLOCK_SLOTS = 32;
constexpr int FS_MAX_HANDLES = FS_HANDLE_BLOCKS * FS_HANDLE_BLOCK_SLOTS;

// Longest name an index entry holds, and longest name a listing record
// holds (without its NUL). Creating a longer name fails with ENAMETOOLONG.
constexpr int FS_MAX_INDEX_NAME = 4095;
constexpr int FS_MAX_DIRENT_NAME = 783;

// The vault folder's name at the root of a drive.
constexpr const char FS_VAULT_FOLDER_NAME[] = ".Quorvault";

typedef int fs_handle;

enum fs_open_mode { FS_OPEN_READ = 0, FS_OPEN_WRITE = 1 };

enum fs_dirent_type : uint8_t { FS_DT_DIR = 1, FS_DT_FILE = 2 };

// One record of a folder listing.
struct fs_dirent {
    uint8_t type;        // 1 folder, 2 file
    uint64_t size;       // the file's declared size; 0 for a folder
    uint64_t mtime;      // seconds since 1970
    char name[FS_MAX_DIRENT_NAME + 1];  // without a folder's trailing '/'
};

// A snapshot listing of one folder (opaque).
struct fs_dirlist;

// Attaches the vault folder ".Quorvault" under mount_path (nullptr is "").
// Returns 0 when the vault exists, a positive errno of the existence check of
// its root index otherwise (ENOENT: no vault yet; attached either way), -1:
//   EEXIST already attached; ENOMEM no memory for the context;
//   EBADF the vault folder's path cannot be resolved; ELOOP ".Quorvault" is
//   a symbolic link; EBUSY another program holds the vault (stays detached).
int fs_mount(const char *mount_path);

// Detaches: commits an open batch, gives up the claim, forgets the context,
// the handle table and all key material.
// Handles still open are closed first: a file open for writing is finished
// as fs_close would finish it (its bytes so far form a complete, readable
// stream; its index entry keeps the declared size), a reader is closed. No
// written byte is lost. Returns 0; -1 EBADF when not attached.
int fs_umount();

// Creates the vault: the vault folder, an empty root index under password,
// and the hint as "core.prompt" (nullptr hint removes it). Returns 0; -1:
//   EBADF not attached or nullptr password; EEXIST the vault exists;
//   else the errno of creating the vault folder, checking "index" or
//   writing or syncing it.
int fs_mkfs(const char *password, const char *hint);

// Signs in. Returns the number of entries of the top folder (a missing root
// index reads as an empty folder: 0 for any password); -1:
//   EACCES wrong password or damaged root index (previous key kept);
//   EBADF not attached, nullptr password, root index shorter than 32 bytes;
//   EBUSY another program holds the vault; ENOMEM.
int fs_login(const char *password);

// Changes the password: as fs_login with old_password, then stores hint as
// "core.prompt" and rewrites the root index under new_password (a failed
// rewrite puts the old hint back). Object files and the master key stay.
// Returns the top folder's entry count; -1 as fs_login, EBADF also for a
// nullptr new password, the errno of storing the hint or of writing or
// syncing the root index. On -1 the old password and hint are put back; only
// a drive that takes no write at all by then may keep the new password
// (with its whole index, and the new hint or the old).
int fs_passwd(const char *old_password, const char *new_password, const char *hint);

// The password hint ("core.prompt"), malloc'ed; nullptr when missing or
// detached. The caller frees it.
char *fs_get_prompt();

// The value of key (section and key joined by '.', lower case), malloc'ed,
// the last occurrence in the file winning; nullptr when missing, unreadable
// or detached. The caller frees it.
char *fs_config_get(const char *key);

// Stores value under key, or removes key when value is nullptr. Returns
//   0 done; 1 invalid key; 2 key without section or name; 3 the existing file
//   could not be read; 4 the new file could not be written, put in place or
//   synced (a failed sync may leave the old file or the new one);
//   5 nothing to remove or the key occurs more than once;
//   -1 the lock file could not be created (also when detached: EBADF). A
//   lock file left by a writer that died is removed first.
int fs_config_set(const char *key, const char *value);

// Opens a file. mode FS_OPEN_READ (0) or FS_OPEN_WRITE (1); size is the
// declared total size, used for writing only: it is the size the index and
// listings show, whatever number of bytes is written. A file written is
// named in its folder when its handle is closed: opening an existing file
// for writing replaces it then, its old content staying readable until the
// new is complete and on the drive. Returns a handle >= 0; -1:
//   EINVAL nullptr path, (writing) a reserved name; EBADF other mode;
//   ENOENT missing file, folder or object, or an object that is not a file;
//   EISDIR the name is a folder; EMFILE no free handle;
//   ENAMETOOLONG (writing) the name does not fit an index entry or listing;
//   ELOOP a link or a folder met twice; else the errno of creating the
//   object file.
fs_handle fs_open(const char *path, int mode, uint64_t size = 0);

// Writes length bytes. Returns length; -1:
//   EBADF bad handle, not in use or not open for writing;
//   EINVAL length < 0 or nullptr bytes;
//   the errno of a failed write (ENOSPC when the device takes no more): the
//   file is then never named, fs_close fails too.
int fs_write(fs_handle handle, const void *bytes, int length);

// Reads up to length bytes. Returns the count (fewer than length only at the
// end of the file, 0 at the end); -1:
//   EBADF bad handle, not in use or not open for reading;
//   ENOENT missing folder or unreadable part; EISDIR at a part boundary;
//   EIO the stored data is damaged; EINVAL length < 0 or nullptr buffer.
int fs_read(fs_handle handle, void *buffer, int length);

// Closes a handle. A written file is finished, put on the drive and named
// in its folder (replacing a file of that name). Returns 0, or for a
// written file the status of ending its compressor (0 when sound, a
// negative zlib status otherwise); -1:
//   EBADF bad handle or not in use; the errno of a failed write (of the last
//   bytes, or an earlier one) or of writing or syncing the index; EISDIR a
//   folder of that name was made meanwhile; ENOENT its folder is gone. On -1
//   what the name held stays, or, when only a sync after the index was put
//   in place failed, the new file may stand, whole. The handle is released
//   in every case but EBADF.
int fs_close(fs_handle handle);

// Removes a file with all its parts (an object that a second entry still
// names after an interrupted move stays). 0; -1:
//   ENOENT missing (also when a folder on the path is a file); EISDIR a
//   folder; EINVAL nullptr or empty path; the errno of writing the index.
int fs_unlink(const char *path);

// Renames or moves a file or folder (contents keep their objects). 0; -1:
//   ENOENT old item or new folder missing; EEXIST the new name exists in the
//   new folder (also a change of letter case only); EINVAL nullptr or empty
//   path or a reserved new name; ENAMETOOLONG the new name does not fit; the
//   errno of writing an index. Moving a folder below itself is not refused
//   here. Between folders the move is recorded ("moves" in the vault folder)
//   until both indexes are written: a crash leaves the item in one place or
//   in both, and while both names stand, removing one keeps its objects.
int fs_rename(const char *old_path, const char *new_path);

// Creates a folder with its own empty index. 0; -1:
//   EINVAL nullptr path, empty last name or a reserved name; EEXIST the name exists;
//   ENOENT the parent folder is missing (or is a file);
//   ENAMETOOLONG the name does not fit; the errno of writing an index.
int fs_mkdir(const char *path);

// Removes a folder and its index, whether or not it still lists entries
// (their objects stay on the drive, unlisted). 0; -1:
//   EINVAL nullptr path, a file or the top folder; ENOENT missing;
//   the errno of writing the parent's index.
int fs_rmdir(const char *path);

// Batched commits, for many files in a row. While a batch is open, folder
// indexes stay in memory between calls (calls in the batch read them from
// there), files are written without a sync each, and a file closed in the
// batch is durable once the batch commits, not at its close. The batch
// commits at fs_batch_end, by itself once it holds a bounded amount of
// work, and at fs_umount; a crash before a commit loses at most the files
// of the batch, never one committed before it. Batches nest: the outermost
// end closes the batch, every end commits. 0; -1 with errno: EBADF not
// attached; the errno of a failed write or sync of this commit or of an
// earlier one inside the batch (by its bound, or before a move), which lost
// files whose close had returned 0 (each file of the batch then stands whole
// or as before it; see the top of this file).
int fs_batch_begin();
int fs_batch_end();

// A snapshot listing of a folder; nullptr with EINVAL (nullptr path), ENOENT
// (missing or a file), ENOMEM, or the errno of loading an index.
fs_dirlist *fs_opendir(const char *path);

// The next record (parts "name?n" skipped); nullptr with ENOENT at the end.
fs_dirent *fs_readdir(fs_dirlist *list);

// Frees the listing. 0.
int fs_closedir(fs_dirlist *list);

#endif
