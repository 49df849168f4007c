// The recent lists kept in the preferences, newest first: scene files (table 8, at most
// preference 87 entries), export types (table 33, at most 88) and scripts (table 319, at most
// 318).
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

int32_t RecentSceneCount();
int32_t RecentExportCount();
int32_t RecentScriptCount();

// The entry at `index`; empty when there is none.
StringBuf RecentSceneAt(int32_t index);
StringBuf RecentExportAt(int32_t index);
StringBuf RecentScriptAt(int32_t index);

// Puts the text at the top of its list: an entry equal to it ignoring case is removed first,
// and entries beyond the list's limit are dropped (a limit of 0 empties the list). No undo
// records. AddRecentScene then writes the preferences file; the other two do not.
void AddRecentScene(const char* path);
void AddRecentExport(const char* type);
void AddRecentScript(const char* path);

}  // namespace molt
