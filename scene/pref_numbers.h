// Names of preference numbers: the words by which the remote-control language pushes them, the
// folder kinds of the preset-folder table (preference PREF_FOLDER) and the values of the
// thread-count preference. Other preferences are known by number.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

namespace molt {

// Preference numbers 0 to 83 (9 and 10 are not in use).
inline constexpr int32_t PREF_COLOR = 0;
inline constexpr int32_t PREF_RATE = 1;
inline constexpr int32_t PREF_INTLC = 2;
inline constexpr int32_t PREF_ASPECT = 3;
inline constexpr int32_t PREF_AXES = 4;
inline constexpr int32_t PREF_PLATE = 5;
inline constexpr int32_t PREF_UNITS = 6;
inline constexpr int32_t PREF_MAYAXIS = 7;
// The recent-scenes table; adding a scene trims it to preference 87 entries, and the merge copies
// it only when the file holds it as a table.
inline constexpr int32_t PREF_MRU = 8;
inline constexpr int32_t PREF_DEFEXPORT = 11;
inline constexpr int32_t PREF_SAVE16 = 12;
inline constexpr int32_t PREF_EXPOSE = 13;
inline constexpr int32_t PREF_FULLSCN = 14;
// Holds one text per folder kind listed below; the damage check and the merge also accept it
// stored as a list, whose non-text elements then keep their defaults.
inline constexpr int32_t PREF_FOLDER = 15;
inline constexpr int32_t PREF_STARTFRM = 16;
inline constexpr int32_t PREF_CONSTRAIN = 17;
inline constexpr int32_t PREF_TRAIL = 18;
inline constexpr int32_t PREF_COMPRESS = 19;
inline constexpr int32_t PREF_WRAPCURSOR = 20;
// Copied into Cached().no_middle by CachePreferenceGlobals, as 47 and 70 are copied into click_on
// and read_one_frame.
inline constexpr int32_t PREF_NOMIDDLE = 21;
inline constexpr int32_t PREF_SHADOW_LEVEL = 22;
inline constexpr int32_t PREF_SHADOW_RES = 23;
inline constexpr int32_t PREF_UNDO_LIMIT = 24;
inline constexpr int32_t PREF_CLIP_EXPNAME = 25;
inline constexpr int32_t PREF_TABLET_DELAY = 26;
// Takes the THREAD_PREF_ values at the end of this file, 0 to 3, or 4 for the unnamed choice.
inline constexpr int32_t PREF_THREAD = 27;
inline constexpr int32_t PREF_MAXIFRM = 28;
inline constexpr int32_t PREF_MMorIN = 29;
inline constexpr int32_t PREF_THICKER = 30;
inline constexpr int32_t PREF_SWITCH2QUAD = 31;
inline constexpr int32_t PREF_PREFETCHENA = 32;
// The recent export types; adding one trims the table to preference 88 entries but does not write
// the file at once.
inline constexpr int32_t PREF_MRUEXP = 33;
inline constexpr int32_t PREF_PNEAR = 34;
inline constexpr int32_t PREF_PFAR = 35;
inline constexpr int32_t PREF_PTRKSIZ = 36;
inline constexpr int32_t PREF_PKEYSIZ = 37;
inline constexpr int32_t PREF_PCAMSIZ = 38;
inline constexpr int32_t PREF_POBJSIZ = 39;
inline constexpr int32_t PREF_PLITSIZ = 40;
inline constexpr int32_t PREF_PORBDIS = 41;
inline constexpr int32_t PREF_BIGVTXSIZ = 42;
inline constexpr int32_t PREF_SNDAFTER = 43;
inline constexpr int32_t PREF_DONESOUND = 44;
// Set at exit to 1 or 0 from bit 0x800 of the document's view flags; 76 takes bit 0x100 the same
// way.
inline constexpr int32_t PREF_STICKYSHADO = 45;
inline constexpr int32_t PREF_SAFECNT = 46;
inline constexpr int32_t PREF_CLICKON = 47;
inline constexpr int32_t PREF_SPINAL_WEIGHT = 48;
inline constexpr int32_t PREF_SPINAL_DRAG = 49;
inline constexpr int32_t PREF_SPINAL_DONE = 50;
inline constexpr int32_t PREF_SPINAL_UPDALL = 51;
inline constexpr int32_t PREF_KILL_MENU_GHOST = 52;
inline constexpr int32_t PREF_WIDETRKVU = 53;
inline constexpr int32_t PREF_FTUNE_AUTO = 54;
inline constexpr int32_t PREF_FTUNE_KSPACE = 55;
inline constexpr int32_t PREF_FTUNE_TSIZE = 56;
inline constexpr int32_t PREF_FTUNE_TASP = 57;
inline constexpr int32_t PREF_FTUNE_USRCH = 58;
inline constexpr int32_t PREF_FTUNE_VSRCH = 59;
inline constexpr int32_t PREF_WIFL = 60;
inline constexpr int32_t PREF_MATCHFNO = 61;
inline constexpr int32_t PREF_OGLCAM = 62;
inline constexpr int32_t PREF_OGLVPT = 63;
inline constexpr int32_t PREF_AAGRED = 64;
inline constexpr int32_t PREF_HORIPLAY = 65;
// Set at exit to the document's float_panel value, with no range check.
inline constexpr int32_t PREF_MANYFLOAT = 66;
inline constexpr int32_t PREF_STEREOMODE = 67;
inline constexpr int32_t PREF_INTEROCULAR = 68;
inline constexpr int32_t PREF_VERGEDIST = 69;
inline constexpr int32_t PREF_READ1F = 70;
inline constexpr int32_t PREF_NUDGE = 71;
inline constexpr int32_t PREF_SHOWSOLID = 72;
inline constexpr int32_t PREF_AUTOGEN = 73;
inline constexpr int32_t PREF_AUTOSMOOTH = 74;
inline constexpr int32_t PREF_GROUPCOLOR = 75;
inline constexpr int32_t PREF_SHOWTRAILS = 76;
// Set at exit to the document's taffy flags; a file with fewer than 219 preferences gains bit
// 0x1000 here when it is merged.
inline constexpr int32_t PREF_TAFFY = 77;
inline constexpr int32_t PREF_STAYALIVE = 78;
inline constexpr int32_t PREF_HORIZON = 79;
inline constexpr int32_t PREF_DSHOW = 80;
inline constexpr int32_t PREF_AUTOPLACE = 81;
inline constexpr int32_t PREF_SRCHSOLVED = 82;
inline constexpr int32_t PREF_AUTOSAVE = 83;

// Entries of the preset-folder table, preference PREF_FOLDER: the kind of file whose folder the
// entry holds.
inline constexpr int32_t PREF_FOLDER_BATCHIN = 0;
inline constexpr int32_t PREF_FOLDER_BATCHOUT = 1;
inline constexpr int32_t PREF_FOLDER_IMAGE = 2;
inline constexpr int32_t PREF_FOLDER_SCENE = 3;
inline constexpr int32_t PREF_FOLDER_IMPORT = 4;
inline constexpr int32_t PREF_FOLDER_EXPORT = 5;
inline constexpr int32_t PREF_FOLDER_PREVIEW = 6;
inline constexpr int32_t PREF_FOLDER_SCRIPT = 7;
inline constexpr int32_t PREF_FOLDER_PHASELIB = 8;
inline constexpr int32_t PREF_FOLDER_DISKCACHE = 9;
inline constexpr int32_t PREF_FOLDER_MESHDDAREA = 10;
inline constexpr int32_t PREF_FOLDER_ANNSTORE = 11;
inline constexpr int32_t PREF_FOLDER_PREPSETLIB = 12;
// One past the last kind above, so valid kinds run from 0 to 12.
inline constexpr int32_t kPrefFolderKindCount = 13;

// Values of PREF_THREAD. The fifth choice, 4 ("More"), has no name.
inline constexpr int32_t THREAD_PREF_DISABLE = 0;
inline constexpr int32_t THREAD_PREF_ENABLE = 1;
inline constexpr int32_t THREAD_PREF_SINGLE = 2;
inline constexpr int32_t THREAD_PREF_HALF = 3;

}  // namespace molt
