/*
 * Defines the store's single context and its pointer, initially detached.
 */
#include "context.h"

fs_context fs_context_instance;
fs_context *fs_ctx = nullptr;
