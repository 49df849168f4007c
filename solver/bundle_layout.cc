/*
 * Builds the unknown layout of a bundle adjustment from the records of a BundleProblem, writing
 * results both into the records and into a BundleLayout. LayoutBuilder::Build runs in a fixed
 * order. It first prepares objects and lenses (active counts, weighted frame ranges, field-of-view
 * ties, stereo links). It then gives each active lens its sorted point columns and per-frame
 * blocks. Global lens columns, shared-position columns and stereo value columns follow after every
 * point column. Blocks are opened with AddBlock and closed with SetLastBlockSize, which drops
 * empty ones. AddBlockMember widens a block's point window from tracker columns, so point columns
 * must exist before members are added.
 */
#include "solver/bundle_layout.h"

#include <algorithm>

#include "foundation/check.h"

namespace molt {
namespace {

// Growth of the tables of a layout: the block table by at least 1000 entries, a member list by
// at least 4, and the point windows 400 entries ahead of the block that needs them.
constexpr int32_t kBlockGrowth = 1000;
constexpr int32_t kMemberGrowth = 4;
constexpr int32_t kWindowGrowth = 400;

// Resets every output of one object. An ignored object counts no active trackers and so is never
// active. Example: weights {0, 1, 0, 2, 0} give first_weighted 1 and last_weighted 3; all-zero
// weights leave both at -1.
void PrepareObject(LayoutObject& obj) {
  obj.active_frames = obj.solved_frames;
  obj.active_trackers = 0;
  if (!obj.ignore) {
    for (const LayoutTracker& trk : obj.trackers) obj.active_trackers += trk.solving ? 1 : 0;
  }
  obj.active = obj.active_frames != 0 && obj.active_trackers != 0;
  obj.stereo_link = false;
  obj.block.assign(obj.FrameCount(), -1);
  obj.offset.assign(obj.FrameCount(), -1);
  for (LayoutTracker& trk : obj.trackers) {
    trk.first_weighted = trk.last_weighted = -1;
    for (int32_t f = 0; f < static_cast<int32_t>(trk.weight.size()); ++f) {
      if (trk.weight[f] == 0) continue;
      if (trk.first_weighted < 0) trk.first_weighted = f;
      trk.last_weighted = f;
    }
  }
}

// Compares only the frames both objects have; frames past the shorter list count as invalid.
bool ShareValidFrame(const LayoutObject& a, const LayoutObject& b) {
  const int32_t frames = std::min(a.FrameCount(), b.FrameCount());
  for (int32_t f = 0; f < frames; ++f) {
    if (a.valid[f] && b.valid[f]) return true;
  }
  return false;
}

class LayoutBuilder {
 public:
  LayoutBuilder(BundleProblem& problem, BundleLayout& layout) : p_(problem), l_(layout) {}

  void Build() {
    // When an index is out of range, Build stops here and the layout stays as BuildBundleLayout
    // reset it.
    if (!MOLT_CHECK(RecordsConsistent())) return;
    for (LayoutObject& obj : p_.objects) PrepareObject(obj);
    for (LayoutLens& lens : p_.lenses) PrepareLens(lens);
    // Runs after every PrepareLens because it reads the partner's zooms flag, which PrepareLens
    // sets.
    for (LayoutLens& lens : p_.lenses) DecideFovTie(lens);
    // Needs obj.active from PrepareObject; the stereo_links counts it leaves choose the branch
    // below.
    DecideStereoLinks();

    l_.tBcol = 0;
    l_.nblk = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(p_.lenses.size()); ++i) {
      LayoutLens& lens = p_.lenses[i];
      if (!lens.active) continue;
      // A lens with links lays out its partner too, so a partner it leads is skipped rather than
      // laid out twice.
      if (lens.stereo_links > 0) {
        StereoBlocks(lens, Partner(lens));
      } else if (!LedByPartner(lens)) {
        if (lens.zooms) {
          ZoomingBlocks(lens);
        } else {
          FixedBlocks(lens);
        }
      }
    }
    // Only AssignPointColumns has advanced tBcol so far, so every column below colL is a point
    // column.
    l_.colL = l_.tBcol;
    for (LayoutLens& lens : p_.lenses) AssignGlobalColumns(lens);
    for (LayoutObject& obj : p_.objects) AssignSharedColumns(obj);
    for (LayoutLens& lens : p_.lenses) AssignStereoValueColumns(lens);
    l_.tLcol = l_.tBcol - l_.colL;
    // Each kept block holds at least one member, so both window tables reach the block count;
    // SetLastBlockSize trims them when a block is dropped.
    MOLT_CHECK(l_.nblk == l_.blkBnvar.Count());
    MOLT_CHECK(l_.nblk == l_.colBfirst.Count());
    MOLT_CHECK(l_.nblk == l_.colBtail.Count());
    Weigh();
    ChooseCholeskyBlocks();
  }

 private:
  // Every lens names existing objects and every object an existing lens.
  bool RecordsConsistent() const {
    const int32_t objects = static_cast<int32_t>(p_.objects.size());
    const int32_t lenses = static_cast<int32_t>(p_.lenses.size());
    for (const LayoutLens& lens : p_.lenses) {
      for (int32_t o : lens.objects) {
        if (o < 0 || o >= objects) return false;
      }
    }
    for (const LayoutObject& obj : p_.objects) {
      if (obj.lens < 0 || obj.lens >= lenses) return false;
    }
    return true;
  }

  void PrepareLens(LayoutLens& lens) {
    // Mode 2 is the zooming mode, whose field of view is a per-frame unknown.
    lens.zooms = lens.fov_mode == 2;
    lens.objects_with_frames = 0;
    lens.active_trackers = 0;
    for (int32_t o : lens.objects) {
      const LayoutObject& obj = p_.objects[o];
      if (obj.active_frames == 0) continue;
      ++lens.objects_with_frames;
      lens.active_trackers += obj.active_trackers;
    }
    // An active lens needs a valid frame and at least one object with active frames.
    lens.active = AnyValid(lens) && lens.objects_with_frames != 0;
    lens.stereo_links = 0;
    lens.frame_fov.assign(lens.FrameCount(), BlockSlot());
    lens.frame_lens.assign(lens.FrameCount(), BlockSlot());
  }

  LayoutLens* Partner(const LayoutLens& lens) {
    // An out-of-range partner index counts as no partner.
    if (lens.partner < 0 || lens.partner >= static_cast<int32_t>(p_.lenses.size())) return nullptr;
    return &p_.lenses[lens.partner];
  }

  // The right lens of a pair whose leading lens lays out both.
  bool LedByPartner(const LayoutLens& lens) {
    const LayoutLens* partner = Partner(lens);
    return lens.stereo_role != 1 && partner && partner->stereo_links > 0;
  }

  static bool AnyValid(const LayoutLens& lens) {
    return std::any_of(lens.valid.begin(), lens.valid.end(), [](uint8_t v) { return v != 0; });
  }

  // The identical-FOV tie of a stereo pair: on for the leading lens when its weight is set and
  // both lenses have valid frames, unless a lens zooms and the zooming lenses share no valid
  // frame.
  void DecideFovTie(LayoutLens& lens) {
    lens.fov_tie = false;
    const LayoutLens* partner = Partner(lens);
    // Only the leading lens of a pair carries the tie.
    if (!partner || lens.identical_fov_weight == 0 || lens.stereo_role != 1) return;
    if (!AnyValid(lens) || !AnyValid(*partner)) return;
    if (!lens.zooms && !partner->zooms) {
      lens.fov_tie = true;
      return;
    }
    const int32_t frames = std::max(lens.FrameCount(), partner->FrameCount());
    for (int32_t f = 0; f < frames && !lens.fov_tie; ++f) {
      // Example: if only this lens zooms, the tie is set at the first frame where it is valid;
      // ValidAt is false past a lens's own frame count.
      lens.fov_tie = (!lens.zooms || lens.ValidAt(f)) && (!partner->zooms || partner->ValidAt(f));
    }
  }

  void DecideStereoLinks() {
    for (LayoutObject& obj : p_.objects) {
      if (obj.stereo != 1 || obj.partner < 0 ||
          obj.partner >= static_cast<int32_t>(p_.objects.size()))
        continue;
      const LayoutObject& partner = p_.objects[obj.partner];
      bool link = obj.active && partner.active && ShareValidFrame(obj, partner);
      // A camera's link also needs its lens to lead the pair.
      if (obj.is_object == 0) link = link && p_.lenses[obj.lens].stereo_role == 1;
      obj.stereo_link = link;
      // Counts links per lens; a count above zero makes the lens lay out the whole pair.
      if (link) ++p_.lenses[obj.lens].stereo_links;
    }
  }

  bool LinkedToSolving(const LayoutTracker& trk) const {
    if (trk.link_object < 0 || trk.link_object >= static_cast<int32_t>(p_.objects.size()))
      return false;
    const LayoutObject& other = p_.objects[trk.link_object];
    return trk.link_tracker >= 0 &&
           trk.link_tracker < static_cast<int32_t>(other.trackers.size()) &&
           other.trackers[trk.link_tracker].solving;
  }

  // Gives each solving tracker of an active object three consecutive columns from tBcol and
  // returns how many it gave. With skip_linked, a tracker linked to a solving tracker of another
  // object gets none here; StereoBlocks copies its column after sorting.
  int32_t AssignPointColumns(int32_t o, bool skip_linked) {
    LayoutObject& obj = p_.objects[o];
    int32_t given = 0;
    for (LayoutTracker& trk : obj.trackers) {
      trk.column = -1;
      if (!obj.active || !trk.solving) continue;
      if (skip_linked && trk.link_object != o && LinkedToSolving(trk)) continue;
      trk.column = l_.tBcol;
      l_.tBcol += 3;
      given += 3;
    }
    return given;
  }

  // Renumbers the trackers with columns from `first` in the order of the middle of their
  // weighted frames (ties: the earlier first frame).
  void SortPointColumns(int32_t first, const std::vector<int32_t>& objects) {
    std::vector<LayoutTracker*> list;
    for (int32_t o : objects) {
      for (LayoutTracker& trk : p_.objects[o].trackers) {
        if (trk.column >= 0) list.push_back(&trk);
      }
    }
    // The key first + last is twice the middle frame, which avoids division. Example: frames 2..8
    // and 4..6 both give 10, and the tie puts 2..8 first. Trackers with no weighted frame have key
    // -2 and sort first. The stable sort keeps the assignment order for full ties.
    std::stable_sort(list.begin(), list.end(), [](const LayoutTracker* a, const LayoutTracker* b) {
      const int32_t ma = a->first_weighted + a->last_weighted;
      const int32_t mb = b->first_weighted + b->last_weighted;
      return ma != mb ? ma < mb : a->first_weighted < b->first_weighted;
    });
    int32_t nuCol = first;
    for (LayoutTracker* trk : list) {
      trk->column = nuCol;
      nuCol += 3;
    }
    // The listed objects must hold exactly the columns given since `first`.
    MOLT_CHECK(nuCol == l_.tBcol);
  }

  // Gives every active object of `lens` valid at f its unknowns in block b from offset n.
  void AddObjectsAt(const LayoutLens& lens, int32_t f, int32_t b, int32_t& n, bool skip_relative) {
    for (int32_t o : lens.objects) {
      LayoutObject& obj = p_.objects[o];
      // skip_relative leaves out objects posed relative to the camera, which FixedBlocks puts in
      // blocks of their own.
      if (!obj.active || !obj.ValidAt(f) || (skip_relative && obj.is_object == 1)) continue;
      obj.block[f] = b;
      obj.offset[f] = n;
      l_.AddBlockMember(b, o, obj, f);
      n += obj.UnknownsPerFrame();
    }
  }

  // The per-frame field of view takes one unknown, then the k per-frame lens unknowns follow; each
  // records its (block, offset) slot.
  void AddFrameLensUnknowns(LayoutLens& lens, int32_t f, int32_t b, int32_t& n, bool fov) {
    if (fov) {
      lens.frame_fov[f] = {b, n};
      n += 1;
    }
    if (lens.frame_lens_unknowns > 0) {
      lens.frame_lens[f] = {b, n};
      n += lens.frame_lens_unknowns;
    }
  }

  // A stereo pair: the trackers of both lenses in one sorted run (a tracker linked to a
  // solving tracker of another object shares its columns), one block per frame holding both
  // sides, then the per-frame unknowns of each zooming lens.
  void StereoBlocks(LayoutLens& left, LayoutLens* right) {
    const int32_t start = l_.tBcol;
    std::vector<int32_t> objects = left.objects;
    if (right) objects.insert(objects.end(), right->objects.begin(), right->objects.end());
    for (int32_t o : objects) AssignPointColumns(o, true);
    SortPointColumns(start, objects);
    for (int32_t o : objects) {
      if (!p_.objects[o].active) continue;
      for (LayoutTracker& trk : p_.objects[o].trackers) {
        if (trk.solving && trk.link_object != o && LinkedToSolving(trk))
          trk.column = p_.objects[trk.link_object].trackers[trk.link_tracker].column;
      }
    }
    const int32_t frames = std::max(left.FrameCount(), right ? right->FrameCount() : 0);
    for (int32_t f = 0; f < frames; ++f) {
      const bool left_valid = left.ValidAt(f), right_valid = right && right->ValidAt(f);
      // A frame gets a block when either side is valid there.
      if (!left_valid && !right_valid) continue;
      const int32_t b = l_.AddBlock(0);
      int32_t n = 0;
      if (left_valid) AddObjectsAt(left, f, b, n, false);
      if (right_valid) AddObjectsAt(*right, f, b, n, false);
      // Lens unknowns are added only when some object gave unknowns; otherwise n stays 0 and the
      // block is removed below.
      if (n > 0) {
        if (left.zooms && left_valid) AddFrameLensUnknowns(left, f, b, n, true);
        if (right && right->zooms && right_valid) AddFrameLensUnknowns(*right, f, b, n, true);
      }
      // An n of 0 removes the block just opened.
      l_.SetLastBlockSize(n);
    }
  }

  // A zooming lens: one block per frame with every object and the per-frame field of view.
  void ZoomingBlocks(LayoutLens& lens) {
    const int32_t start = l_.tBcol;
    for (int32_t o : lens.objects) AssignPointColumns(o, false);
    // With one object the trackers keep their assignment order.
    if (lens.objects.size() > 1) SortPointColumns(start, lens.objects);
    for (int32_t f = 0; f < lens.FrameCount(); ++f) {
      if (!lens.ValidAt(f)) continue;
      const int32_t b = l_.AddBlock(0);
      int32_t n = 0;
      AddObjectsAt(lens, f, b, n, false);
      if (n > 0) AddFrameLensUnknowns(lens, f, b, n, true);
      l_.SetLastBlockSize(n);
    }
  }

  // A lens of fixed field of view: one block per frame for the camera and the objects posed in
  // the world, and a block of its own per frame for each object posed relative to the camera.
  void FixedBlocks(LayoutLens& lens) {
    const int32_t start = l_.tBcol;
    std::vector<int32_t> world, relative;
    // Objects posed relative to the camera go to `relative`; cameras and world-posed objects go to
    // `world`.
    for (int32_t o : lens.objects) (p_.objects[o].is_object == 1 ? relative : world).push_back(o);
    for (int32_t o : world) AssignPointColumns(o, false);
    if (world.size() > 1) SortPointColumns(start, world);
    for (int32_t f = 0; f < lens.FrameCount(); ++f) {
      if (!lens.ValidAt(f)) continue;
      const int32_t b = l_.AddBlock(0);
      int32_t n = 0;
      AddObjectsAt(lens, f, b, n, true);
      // fov is false because a fixed field of view is a global column, not a per-frame unknown.
      if (n > 0) AddFrameLensUnknowns(lens, f, b, n, false);
      l_.SetLastBlockSize(n);
    }
    for (int32_t o : relative) {
      AssignPointColumns(o, false);  // every tracker -1 when the object is not active
      LayoutObject& obj = p_.objects[o];
      for (int32_t f = 0; f < obj.FrameCount(); ++f) {
        if (!obj.ValidAt(f)) continue;
        // Each relative object's frame block is sized up front and holds only that object, at
        // offset 0.
        const int32_t b = l_.AddBlock(obj.UnknownsPerFrame());
        obj.block[f] = b;
        obj.offset[f] = 0;
        l_.AddBlockMember(b, o, obj, f);
      }
    }
  }

  void AssignGlobalColumns(LayoutLens& lens) {
    // Outputs are reset even for an inactive lens, which keeps them at -1 and 0.
    lens.fov_offset = lens.rolling_shutter_offset = -1;
    std::fill(std::begin(lens.classic_offset), std::end(lens.classic_offset), -1);
    auto clear = [](LayoutSource& s) { s.offset.assign(s.calculate.size(), -1); };
    for (LayoutSource& s : lens.auxiliary) clear(s);
    for (LayoutSource& s : lens.sources) clear(s);
    lens.first_global = -1;
    lens.global_count = 0;
    if (!lens.active) return;

    int32_t j = 0;
    // Only sources of mode 1 or 2 get offsets; values without a calculate flag stay -1.
    auto number = [&j](LayoutSource& s) {
      if (s.mode != 1 && s.mode != 2) return;
      for (size_t v = 0; v < s.calculate.size(); ++v) {
        if (s.calculate[v]) s.offset[v] = j++;
      }
    };
    // Modes 1 and 3 solve one field of view for the whole shot.
    if (lens.fov_mode == 1 || lens.fov_mode == 3) lens.fov_offset = j++;
    for (LayoutSource& s : lens.auxiliary) number(s);
    if (lens.rolling_shutter_calculate) lens.rolling_shutter_offset = j++;
    if (lens.kind == 1) {
      for (int p = kP0; p < kClassicCount; ++p) {
        if (!lens.classic_calculate[p]) continue;
        lens.classic_offset[p] = j;
        // Example: with P0 and P3P4 flagged, P0 gets offset 0, P3P4 gets offsets 1 and 2, and j
        // ends at 3.
        j += p == kP3P4 ? 2 : 1;
      }
    } else {
      for (LayoutSource& s : lens.sources) number(s);
    }
    // Offsets are relative to first_global; a lens with nothing global keeps first_global at -1.
    if (j > 0) {
      lens.first_global = l_.tBcol;
      lens.global_count = j;
      l_.tBcol += j;
    }
  }

  void AssignSharedColumns(LayoutObject& obj) {
    obj.shared_column.assign(obj.FrameCount(), -1);
    for (LayoutSharedPosition& sp : obj.shared) {
      sp.column = -1;
      if (sp.count == 0) continue;
      sp.column = l_.tBcol;
      l_.tBcol += 3;
      // The range is clamped to frame 0 and to the object's frame count; frames outside it keep
      // -1.
      for (int32_t f = std::max(sp.first, 0); f <= sp.last && f < obj.FrameCount(); ++f)
        obj.shared_column[f] = sp.column;
    }
  }

  // The stereo values of a leading lens whose camera is linked: the solved ones of its six,
  // then every ranged value with a count.
  void AssignStereoValueColumns(LayoutLens& lens) {
    // Cleared first, so a lens that returns early carries no stereo columns.
    lens.stereo_value_column.clear();
    for (int k = 0; k < 2; ++k)
      lens.ranged_stereo_column[k].assign(lens.ranged_stereo_counts[k].size(), -1);
    if (lens.stereo_role != 1) return;
    const LayoutObject* camera = nullptr;
    for (int32_t o : lens.objects) {
      if (p_.objects[o].is_object == 0) {
        camera = &p_.objects[o];
        break;
      }
    }
    if (!camera || !camera->stereo_link) return;
    // Only the six values in state 2 take a column, in index order.
    for (int v = 0; v < 6; ++v) {
      if (lens.stereo_value_state[v] == 2) lens.stereo_value_column.push_back(l_.tBcol++);
    }
    for (int k = 0; k < 2; ++k) {
      for (size_t v = 0; v < lens.ranged_stereo_counts[k].size(); ++v) {
        if (lens.ranged_stereo_counts[k][v] != 0) lens.ranged_stereo_column[k][v] = l_.tBcol++;
      }
    }
  }

  // The widest image among the lenses that take part, and each object's share of the error.
  void Weigh() {
    // Starts at 1, so the division below never divides by a zero width.
    l_.widest = 1;
    for (const LayoutLens& lens : p_.lenses) {
      if (lens.active) l_.widest = std::max(l_.widest, lens.image_width);
    }
    for (LayoutObject& obj : p_.objects) {
      const int32_t frames = obj.FrameCount();
      // Example: a 1920-wide lens, widest 3840 and 100 frames give 1920 / (100 * 3840) = 0.005. An
      // object with no frames gets 0.
      obj.error_weight = frames > 0 ? static_cast<double>(p_.lenses[obj.lens].image_width) /
                                          (static_cast<double>(frames) * l_.widest)
                                    : 0.0;
    }
  }

  void ChooseCholeskyBlocks() {
    l_.reduction_block =
        ChooseReductionMethod(p_.cutset, l_.nblk > 0 ? l_.blkBnvar[0] : 0, l_.nblk, l_.colL);
    l_.choStarts.clear();
    l_.choNBlk = 0;
    // A result of 0 or less means the plain method, which needs no Cholesky block starts.
    if (l_.reduction_block <= 0) return;
    MOLT_CHECK(l_.colL + l_.tLcol == l_.tBcol);
    l_.choStarts = CholeskyBlockStarts(l_.colL, l_.tLcol, l_.reduction_block);
    // The starts list holds one entry more than there are blocks.
    l_.choNBlk = static_cast<int32_t>(l_.choStarts.size()) - 1;
  }

  BundleProblem& p_;
  BundleLayout& l_;
};

}  // namespace

// Records the hint as the block's size, grows the table by at least kBlockGrowth, and opens an
// empty member list.
int32_t BundleLayout::AddBlock(int32_t nvar_hint) {
  blkBnvar.Append(nvar_hint, kBlockGrowth);
  members.emplace_back();
  return nblk++;
}

// A non-zero size overwrites the hint. Zero pops the last block, its members and any window
// entries, so all per-block tables stay the same length.
void BundleLayout::SetLastBlockSize(int32_t nvar) {
  if (!MOLT_CHECK(nblk > 0)) return;
  if (nvar != 0) {
    blkBnvar[nblk - 1] = nvar;
    return;
  }
  --nblk;
  blkBnvar.SetCount(nblk);
  members.pop_back();
  if (colBfirst.Count() > nblk) colBfirst.SetCount(nblk);
  if (colBtail.Count() > nblk) colBtail.SetCount(nblk);
}

void BundleLayout::AddBlockMember(int32_t block, int32_t object_index, const LayoutObject& object,
                                  int32_t frame) {
  // Example: frame 5 of object 2 packs as 5 << 32 | 2; MemberObject and MemberFrame unpack it.
  members[block].Append(static_cast<uint64_t>(frame) << 32 | static_cast<uint32_t>(object_index),
                        kMemberGrowth);
  for (Tab<int32_t>* window : {&colBfirst, &colBtail}) {
    if (block < window->Count()) continue;
    // Grows capacity kWindowGrowth past its current size, then pads with -1 up to the block, so
    // blocks skipped in between have empty windows.
    if (block >= window->Capacity()) window->Reserve(window->Capacity() + kWindowGrowth);
    while (window->Count() <= block) window->Append(-1);
  }
  int32_t& first = colBfirst[block];
  int32_t& tail = colBtail[block];
  for (const LayoutTracker& trk : object.trackers) {
    // Only trackers with a point column that observe at this frame widen the window.
    if (trk.column < 0 || !trk.WeightedAt(frame)) continue;
    // One past the tracker's last column, so the window is half-open.
    const int32_t blst = trk.column + 3;
    MOLT_CHECK(blst <= tBcol);
    // Example: columns 12 and 30 give the window [12, 33).
    first = first < 0 ? trk.column : std::min(first, trk.column);
    tail = tail < 0 ? blst : std::max(tail, blst);
  }
}

void BuildBundleLayout(BundleProblem& problem, BundleLayout& layout) {
  // Resets the layout so no output of an earlier build survives.
  layout = BundleLayout();
  LayoutBuilder(problem, layout).Build();
}

void BlockMatrixShapes(const BundleLayout& layout, int32_t block, BlockShape shapes[7]) {
  const int64_t nvar = layout.blkBnvar[block];
  // A block that observes no point has a window width of 0, so W and T have no columns.
  const int64_t window =
      layout.colBfirst[block] < 0 ? 0 : layout.colBtail[block] - layout.colBfirst[block];
  shapes[0] = {nvar, nvar};          // U
  shapes[1] = {nvar, nvar};          // Uinv
  shapes[2] = {nvar, window};        // W
  shapes[3] = {nvar, window};        // T
  // G spans every global column after the point columns.
  shapes[4] = {nvar, layout.tLcol};  // G
  shapes[5] = {nvar, 1};             // r
  shapes[6] = {nvar, 1};             // x
}

}  // namespace molt
