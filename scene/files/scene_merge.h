// File Merge: every item of another scene file brought into the open scene, with fresh unique
// ids, every cross reference renumbered and every kind's rows kept in ascending id order.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

class SceneDocument;
class SceneStore;

// Copies every item of `src` into `dest`. The source is changed too (fresh ids, renumbered
// references, phases marked unsolved) and is the caller's to discard. Returns 1.
int MergeScene(SceneDocument& dest, SceneDocument& src, bool unique_tracker_names);

// Loads the file into a headless document and merges it as one undoable change "File Merge".
// A file that cannot be read merges nothing (the failure is reported) and gives 0.
int MergeSceneFile(SceneDocument& dest, const char* path, bool unique_tracker_names);

// Renames rows from `first` on so that no name equals (ignoring case) a name of an earlier
// row: the trailing number of a clashing name counts up (Tracker -> Tracker1, T19 -> T20,
// 99 -> 100).
void MakeNamesUnique(SceneStore& store, int32_t kind, int32_t first, int32_t name_attr);
// The next name of that sequence.
void IncrementName(StringBuf* name);

// Sorts the rows of `kind` by ascending id (attribute id_attr) with adjacent swaps; the rows of
// `paired` (or -1) move along. Returns the number of swaps.
int32_t SortRowsByUid(SceneStore& store, int32_t kind, int32_t id_attr, int32_t paired);

}  // namespace molt
