// Giving back the space that a pulled drive or a killed program leaves:
// object files that no folder index names.
#pragma once

// True when the reclaim may run now: attached with the claim held, no
// explicit batch open, no file open for writing.
bool reclaim_possible();

// Walks every folder index from the top folder, then removes each object
// file (and stale index lock) in the object folders that no entry names,
// and keeps in the record of moves only the objects two entries still
// name. Runs only under a store call when reclaim_possible (else 0,
// nothing done), so nothing else is writing objects meanwhile. An index that cannot be read
// stops it before anything is removed. The number of files removed, or -1
// with errno.
int reclaim_orphans();
