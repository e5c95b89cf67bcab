// Build-time settings of the store.
#pragma once

// Fixed second half of the top folder's key material. Set at build time with
// the CMake cache variable QUORVAULT_ROOT_KEY_FILLER (40 hex digits); every
// vault made by one build reads with the same build.
extern const unsigned char fs_root_key_filler[20];
