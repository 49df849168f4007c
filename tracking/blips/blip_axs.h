// BlipAxs: the blip-access facet of the scene document. Each shot has one row of node kind 7
// with an entry per frame index (two per frame for a shot interlaced in field mode 1 or 2);
// an entry is empty (the frame was never processed) or a list of Blip records. A frame
// "has a blip list" when its index is below the row's count and the entry is a list.
//
// Links (Blip::previous, Blip::following) are indices into the neighbouring frame's list, so
// rebuilding a frame's list invalidates the links into it; detection runs before linking.
// Frames marked in SHOT_SKIPFRAME carry no blips and a trail passes over them.
//
// Writers that replace a whole frame fill a detached list (NewBlipList) and put it in one
// step (PutFrameList); writers of single blips call EnsureFrameList and then SetBlip. Readers
// use GetBlip, or FrameBlips for the whole list without a copy.
//
// Every change goes through the scene store and is undoable. Threads: the structural changes
// (EnsureFrameList, ResetBlips, TrackerFromBlip) run on the thread that owns the scene; the
// range finder makes every frame list before its workers start, and then each worker only
// replaces the entries of its own frames (PutFrameList), inside the caller's whole-tree
// change.
#pragma once

#include <cstdint>

#include "scene/node_tree.h"
#include "tracking/blips/blip.h"

namespace molt {

class SceneDocument;

// A new detached blip list of `count` default elements, for a caller that fills them all and
// hands the list to PutFrameList (which takes it).
ListHdr* NewBlipList(int32_t count);

class BlipAxs {
 public:
  explicit BlipAxs(SceneDocument& doc) : doc_(&doc) {}

  SceneDocument& doc() const { return *doc_; }

  // The frame index bound of the shot's blip rows: SHOT_FRAMECNT, doubled in field modes 1, 2.
  int32_t FrameBound(int shot) const;
  // Whether the frame is marked in the shot's SHOT_SKIPFRAME list.
  bool IsSkipped(int shot, int frame) const;

  // True when the frame of the shot has a blip list.
  bool HasFrameList(int shot, int frame) const;
  // Puts a new empty blip list at the frame when it has none (the row grows as needed); an
  // existing list is left alone.
  void EnsureFrameList(int shot, int frame);
  // frame < 0: every frame of the shot loses its blip list (the row becomes a new empty table).
  // frame >= 0: the frame's list, when it has one, loses all its elements.
  void ResetBlips(int shot, int frame);
  // Replaces the frame's entry by `list` in one undoable step; the store takes the list.
  void PutFrameList(int shot, int frame, ListHdr* list);

  // Number of elements of the frame's list; 0 without a list.
  int32_t BlipCount(int shot, int frame) const;
  // Element `index` of the frame's list; the default element (type -1) past the end or
  // without a list.
  Blip GetBlip(int shot, int frame, int index) const;
  // The frame's elements in place (BlipCount of them), or null without a list or elements.
  // Valid until the list changes; writes through it make no undo record.
  const Blip* FrameBlips(int shot, int frame) const;
  Blip* MutableFrameBlips(int shot, int frame);
  // Writes one element (EnsureFrameList first; the list grows with default elements).
  void SetBlip(int shot, int frame, int index, const Blip& blip);

  // Makes a tracker on `object` from the trail through blip `blip` of `frame`: walks back to
  // the trail's start, then forward, giving the tracker a key and a tracked record on every
  // frame of the trail and marking each blip with the tracker's unique id. The tracker is
  // enabled over the trail and locked. Stores the tracker's index in *out and returns out.
  int32_t* TrackerFromBlip(int32_t* out, int object, int frame, int blip);

  // Writes the default blip-detection parameters into the shot's SHOT_BLIPAR table: flags
  // bit 1 the spot group (elements 0, 8, 4, 6, 1, 9, 5, 7), bit 2 the corner group (10..20).
  void SetDefaultBlipParams(int shot, int flags);

 private:
  SceneDocument* doc_;
};

}  // namespace molt
