// The graph editor's key selection as scene data: the table SCENE_KEYSEL holds one entry per
// animated channel with selected keys, sorted by channel key. An entry is a DT_KEYSELECT datum
// of int32 words: the five numbers of the channel key, then the selected frames in ascending
// order, run-length coded: a word f >= 0 selects frame f, a word -e selects every frame from
// the previously selected one + 1 up to e - 1. So the frames 3, 4, 5, 9 are coded 3, -6, 9.
// Living in the scene, the selection is saved with it and undone with the edits that made it.
// The operations on the table are members of ShotAxs (scene/shot_axs.h); these are the pieces
// they are built from.
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "graph/key_address.h"

namespace molt {

// The key of one channel; what its five numbers mean is the graph editor's business.
using ChannelKey = KeyAddress;

// -1, 0 or 1 as a orders before, with or after b: table, row, item and code in turn, where a
// value both share and that is negative ends the comparison of these four; then sub.
int CompareChannelKeys(const ChannelKey& a, const ChannelKey& b);

// The words of an entry: the key, then the frames (ascending, no duplicates) coded in runs.
void EncodeKeySelection(const ChannelKey& key, const Tab<int32_t>& frames, Tab<int32_t>* words);

// The most frames one entry decodes to: a selected key per frame of a shot a day long at 48
// frames per second fits many times over, while a damaged run word (one word can claim two
// billion frames) costs at most 16 MB.
inline constexpr int32_t kMaxKeySelectionFrames = 1 << 22;

// Decodes `count` words of an entry into its key and frames. Missing key words read as 0; an
// entry of five words or fewer has no frames. The frames come out ascending, without
// duplicates, below INT32_MAX and at most kMaxKeySelectionFrames of them, whatever the words
// hold: a damaged entry loses what breaks those rules, never more.
void DecodeKeySelection(const int32_t* words, int32_t count, ChannelKey* key,
                        Tab<int32_t>* frames);

}  // namespace molt
