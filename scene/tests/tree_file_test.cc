// The tree file format: exact bytes written in both byte orders and gzip modes, read-back of
// every payload type, the byte-order rule, upgrades of older payload sizes and size checks.
#include "scene/tree_file.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "scene/pref_numbers.h"
#include "scene/scene_store.h"
#include "scene/tests/tree_compare.h"
#include "scene/tests/tree_file_fixture.h"

namespace molt {
namespace {

NodeTab* Table(std::initializer_list<NodeHdr*> slots) {
  auto* table = new NodeTab;
  table->GrowTo(static_cast<int32_t>(slots.size()));
  int32_t i = 0;
  for (NodeHdr* node : slots) table->Exchange(i++, node);
  return table;
}

Datum* Int(int32_t v) { return new Datum(DT_INT, 4, &v); }

template <typename T>
ListHdr* List(DatumType type, const T& def, std::initializer_list<T> elems) {
  auto* list = new ListHdr(type, &def, sizeof(T));
  list->ResizeRaw(static_cast<int32_t>(elems.size()));
  int i = 0;
  for (const T& e : elems) std::memcpy(list->Data() + sizeof(T) * i++, &e, sizeof(T));
  return list;
}

// Payload bytes that differ from byte to byte, so that any wrong swap shows.
Bytes Pattern(int seed, int32_t n) {
  Bytes bytes(n);
  for (int32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7 + 1);
  return bytes;
}

// A size for a payload of each type: its own for fixed-size types, a few bytes for the rest.
int32_t SizeFor(DatumType type) {
  if (int32_t size = DatumFixedSize(type)) return size;
  return type == DT_KEYSELECT || type == DT_INTARRAY || type == DT_TEXALPHA ? 12 : 6;
}

struct FovKey {
  double fov;
  int32_t valid, key_type;
};

struct Mode {
  bool compress, big_endian;
};
constexpr Mode kModes[] = {{false, false}, {true, false}, {false, true}, {true, true}};

std::string ModeName(const Mode& m) {
  return std::string(m.compress ? "compressed" : "stored") + (m.big_endian ? " big" : " little");
}

TEST_F(TreeFileTest, WritesTheSmallestTreeWordForWordInEveryMode) {
  std::unique_ptr<NodeTab> root(Table({Int(5), nullptr}));
  for (const Mode& m : kModes) {
    SCOPED_TRACE(ModeName(m));
    ASSERT_EQ(WriteTreeFile(*root, Path("t.mtz").c_str(), {m.compress, m.big_endian}), 1)
        << TreeFileErrorText();
    EXPECT_STREQ(TreeFileErrorText(), "");
    // count 2; kind int, size 4, value 5; kind empty
    EXPECT_EQ(Gunzip(Path("t.mtz")),
              StreamBuilder(m.big_endian).Int(2).Int(3).Int(4).Int(5).Int(0).bytes());
    const Bytes raw = ReadRaw(Path("t.mtz"));
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw[0], 0x1f);  // gzip framing even when stored
    EXPECT_EQ(raw[1], 0x8b);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"t.mtz"});
}

TEST_F(TreeFileTest, WritesListsNestedTablesAndTextsWordForWord) {
  const int32_t seven = 7;
  const double x = 1.5;
  std::unique_ptr<NodeTab> root(Table({Table({List<int32_t>(DT_INT, seven, {1, 2})}),
                                       new Datum(DT_DBL, 8, &x), new Datum(DT_STR, 3, "ab")}));
  for (const Mode& m : kModes) {
    SCOPED_TRACE(ModeName(m));
    ASSERT_EQ(WriteTreeFile(*root, Path("t.mtz").c_str(), {m.compress, m.big_endian}), 1);
    StreamBuilder expect(m.big_endian);
    expect.Int(3)
        .Int(DT_NOD)
        .Int(1)  // table of one slot
        .Int(DT_LIS)
        .Int(DT_INT)
        .Int(4)
        .Int(2)
        .Int(7)
        .Int(1)
        .Int(2)  // its list
        .Int(DT_DBL)
        .Int(8)
        .Dbl(1.5)
        .Int(DT_STR)
        .Int(3)
        .Raw({'a', 'b', 0});  // texts are bytes in either order
    EXPECT_EQ(Gunzip(Path("t.mtz")), expect.bytes());
  }
}

TEST_F(TreeFileTest, StoredFilesAreLargerThanTheTreeAndCompressedOnesSmaller) {
  const int32_t zero = 0;
  std::unique_ptr<NodeTab> root(Table({List<int32_t>(DT_INT, zero, {})}));
  static_cast<ListHdr*>(root->At(0))->GrowTo(50000);  // 200000 bytes of zeros
  const int64_t stream = 4 + 4 + 12 + 4 + 200000;
  ASSERT_EQ(WriteTreeFile(*root, Path("stored.mtz").c_str(), {false, false}), 1);
  ASSERT_EQ(WriteTreeFile(*root, Path("packed.mtz").c_str(), {true, false}), 1);
  EXPECT_GT(static_cast<int64_t>(ReadRaw(Path("stored.mtz")).size()), stream);
  EXPECT_LT(static_cast<int64_t>(ReadRaw(Path("packed.mtz")).size()), stream / 100);
  for (const char* name : {"stored.mtz", "packed.mtz"}) {
    std::unique_ptr<NodeTab> back(ReadTreeFile(Path(name).c_str()));
    ASSERT_NE(back, nullptr) << name << ": " << TreeFileErrorText();
    EXPECT_EQ(TreeDifference(root.get(), back.get()), "") << name;
  }
}

TEST_F(TreeFileTest, EveryPayloadTypeReadsBackIdenticallyInEveryMode) {
  // Each type as a datum and as a list of three elements, then an empty table, an empty list
  // and an empty slot; type 40 stands for codes of a later release.
  std::unique_ptr<NodeTab> root(new NodeTab);
  std::vector<DatumType> types;
  for (DatumType t = DT_INT; t <= DT_LAST_KNOWN; ++t) types.push_back(t);
  types.push_back(40);
  for (DatumType type : types) {
    const int32_t size = SizeFor(type);
    const int32_t at = root->Count();
    root->GrowTo(at + 2);
    root->Exchange(at, new Datum(type, size, Pattern(type, size).data()));
    auto* list = new ListHdr(type, Pattern(type + 100, size).data(), size);
    list->ResizeRaw(3);
    const Bytes data = Pattern(type + 200, 3 * size);
    std::memcpy(list->Data(), data.data(), data.size());
    root->Exchange(at + 1, list);
  }
  const int32_t at = root->Count();
  root->GrowTo(at + 3);
  root->Exchange(at, new NodeTab);
  root->Exchange(at + 1, new ListHdr(DT_VECTOR, nullptr, 24));
  for (const Mode& m : kModes) {
    SCOPED_TRACE(ModeName(m));
    ASSERT_EQ(WriteTreeFile(*root, Path("all.mtz").c_str(), {m.compress, m.big_endian}), 1);
    std::unique_ptr<NodeTab> back(ReadTreeFile(Path("all.mtz").c_str()));
    ASSERT_NE(back, nullptr) << TreeFileErrorText();
    EXPECT_EQ(TreeDifference(root.get(), back.get()), "");
  }
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(TreeFileTest, LargeTablesListsAndDatumsReadBackInBothByteOrders) {
  // Sizes beyond what the reader makes before the data arrive, so that its storage grows.
  std::unique_ptr<NodeTab> root(
      Table({new NodeTab, new ListHdr(DT_INT, nullptr, 4),
             new Datum(DT_TEXTURE, 3 << 19, Pattern(5, 3 << 19).data())}));
  auto* table = static_cast<NodeTab*>(root->At(0));
  table->GrowTo(100000);
  for (int i = 0; i < 100000; i += 999) table->Exchange(i, Int(i));
  auto* list = static_cast<ListHdr*>(root->At(1));
  list->ResizeRaw(300000);
  const Bytes data = Pattern(6, 1200000);
  std::memcpy(list->Data(), data.data(), data.size());
  for (bool big : {false, true}) {
    ASSERT_EQ(WriteTreeFile(*root, Path("large.mtz").c_str(), {false, big}), 1);
    std::unique_ptr<NodeTab> back(ReadTreeFile(Path("large.mtz").c_str()));
    ASSERT_NE(back, nullptr) << TreeFileErrorText();
    EXPECT_EQ(TreeDifference(root.get(), back.get()), "") << (big ? "big" : "little");
  }
}

TEST_F(TreeFileTest, LongListsOfOlderElementsAreUpgradedThroughout) {
  constexpr int kCount = 100000;  // many blocks, and more than the reader makes at first
  for (bool big : {false, true}) {
    StreamBuilder s(big);
    s.Int(1).Int(DT_LIS).Int(DT_FOVKEY).Int(12).Int(kCount).Dbl(-1).Int(0);
    for (int i = 0; i < kCount; ++i) s.Dbl(0.5 * i).Int(i % 2);
    WriteRaw(Path("fov.mtz"), s.bytes());
    std::unique_ptr<NodeTab> back(ReadTreeFile(Path("fov.mtz").c_str()));
    ASSERT_NE(back, nullptr) << TreeFileErrorText();
    const auto* list = static_cast<const ListHdr*>(back->At(0));
    ASSERT_EQ(list->Elem_Len(), 16);
    ASSERT_EQ(list->Count(), kCount);
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
      FovKey key;
      std::memcpy(&key, list->Data() + 16 * i, 16);
      wrong += key.fov != 0.5 * i || key.valid != i % 2 || key.key_type != 0;
    }
    EXPECT_EQ(wrong, 0) << (big ? "big" : "little");
  }
}

TEST_F(TreeFileTest, TheFirstWordTellsTheByteOrder) {
  // A scene root of sixteen kinds starts with 16; written the other way round, 0x10000000.
  std::unique_ptr<NodeTab> root(new NodeTab);
  root->GrowTo(16);
  for (int kind = 0; kind < 16; ++kind) root->Exchange(kind, Table({Int(kind), nullptr}));
  for (bool big : {false, true}) {
    ASSERT_EQ(WriteTreeFile(*root, Path("s.mtz").c_str(), {false, big}), 1);
    const Bytes stream = Gunzip(Path("s.mtz"));
    ASSERT_GE(stream.size(), 4u);
    int32_t first;
    std::memcpy(&first, stream.data(), 4);
    EXPECT_EQ(first, big ? 0x10000000 : 16);
    std::unique_ptr<NodeTab> back(ReadTreeFile(Path("s.mtz").c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(TreeDifference(root.get(), back.get()), "");
  }
}

TEST_F(TreeFileTest, BigEndianRootsOfEveryCountBelow65536AreRecognised) {
  // 200 and 480 slots start, big-endian, with a byte of 0x80 or more: read little-endian and
  // signed, those first words are negative, yet these are big-endian files.
  for (int32_t count : {1, 16, 200, 480, 0x7fff}) {
    SCOPED_TRACE(count);
    std::unique_ptr<NodeTab> root(new NodeTab);
    root->GrowTo(count);
    root->Exchange(count - 1, Int(count));
    ASSERT_EQ(WriteTreeFile(*root, Path("big.dat").c_str(), {false, true}), 1);
    std::unique_ptr<NodeTab> back(ReadTreeFile(Path("big.dat").c_str()));
    ASSERT_NE(back, nullptr) << TreeFileErrorText();
    EXPECT_EQ(TreeDifference(root.get(), back.get()), "");
  }
}

TEST_F(TreeFileTest, PlainUncompressedStreamsReadLikeGzipOnes) {
  const Bytes stream = StreamBuilder().Int(2).Int(3).Int(4).Int(5).Int(0).bytes();
  WriteRaw(Path("plain.dat"), stream);
  std::unique_ptr<NodeTab> back(ReadTreeFile(Path("plain.dat").c_str()));
  ASSERT_NE(back, nullptr) << TreeFileErrorText();
  std::unique_ptr<NodeTab> expect(Table({Int(5), nullptr}));
  EXPECT_EQ(TreeDifference(expect.get(), back.get()), "");
}

// ---- Older payload sizes

struct Upgrade {
  const char* name;
  void (*stream)(StreamBuilder&);  // the root's body
  NodeTab* (*expect)();
};

void TwelveDoubles(StreamBuilder& s) {
  for (int i = 1; i <= 12; ++i) s.Dbl(i);
}
void TwentyDoubles(StreamBuilder& s) {
  for (int i = 0; i < 20; ++i) s.Dbl(0.5 * i);
}
Bytes CoarseCoef(int32_t head) {
  Bytes bytes(168, 0);
  std::memcpy(bytes.data(), &head, 4);
  for (int i = 0; i < 20; ++i) {
    const double v = 0.5 * i;
    std::memcpy(bytes.data() + 8 + 8 * i, &v, 8);
  }
  return bytes;
}

const Upgrade kUpgrades[] = {
    {"FOVKey of 12 bytes gains a zero key type",
     [](StreamBuilder& s) { s.Int(1).Int(DT_FOVKEY).Int(12).Dbl(2.5).Int(1); },
     [] {
       const FovKey key{2.5, 1, 0};
       return Table({new Datum(DT_FOVKEY, 16, &key)});
     }},
    {"OldTransformKey of 100 bytes gains a zero word",
     [](StreamBuilder& s) {
       s.Int(1).Int(DT_OLDXFORMKEY).Int(100);
       TwelveDoubles(s);
       s.Int(3);
     },
     [] {
       uint8_t bytes[104] = {};
       for (int i = 0; i < 12; ++i) {
         const double v = i + 1;
         std::memcpy(bytes + 8 * i, &v, 8);
       }
       const int32_t three = 3;
       std::memcpy(bytes + 96, &three, 4);
       return Table({new Datum(DT_OLDXFORMKEY, 104, bytes)});
     }},
    {"CoarseCoef of 164 bytes moves its doubles to byte 8",
     [](StreamBuilder& s) {
       s.Int(1).Int(DT_COARSECOEF).Int(164).Int(42);
       TwentyDoubles(s);
     },
     [] { return Table({new Datum(DT_COARSECOEF, 168, CoarseCoef(42).data())}); }},
    {"CoarseCoef of another size becomes zeros",
     [](StreamBuilder& s) { s.Int(1).Int(DT_COARSECOEF).Int(100).Raw(Pattern(1, 100)); },
     [] { return Table({new Datum(DT_COARSECOEF, 168, nullptr)}); }},
    {"a list of 16-byte vectors is a list of Points",
     [](StreamBuilder& s) {
       s.Int(1).Int(DT_LIS).Int(DT_VECTOR).Int(16).Int(2);
       s.Dbl(-1).Dbl(-1).Dbl(1).Dbl(2).Dbl(3).Dbl(4);
     },
     [] {
       struct P {
         double x, y;
       };
       return Table({List<P>(DT_POINT, P{-1, -1}, {P{1, 2}, P{3, 4}})});
     }},
    {"a list of 12-byte FOVKeys is upgraded element by element",
     [](StreamBuilder& s) {
       s.Int(1).Int(DT_LIS).Int(DT_FOVKEY).Int(12).Int(2);
       s.Dbl(0).Int(0).Dbl(0.75).Int(1).Dbl(1.25).Int(0);
     },
     [] {
       return Table(
           {List<FovKey>(DT_FOVKEY, FovKey{0, 0, 0}, {FovKey{0.75, 1, 0}, FovKey{1.25, 0, 0}})});
     }},
    {"a list of 164-byte CoarseCoefs is upgraded element by element",
     [](StreamBuilder& s) {
       s.Int(1).Int(DT_LIS).Int(DT_COARSECOEF).Int(164).Int(1);
       s.Int(7);
       TwentyDoubles(s);
       s.Int(8);
       TwentyDoubles(s);
     },
     [] {
       auto* list = new ListHdr(DT_COARSECOEF, CoarseCoef(7).data(), 168);
       list->ResizeRaw(1);
       std::memcpy(list->Data(), CoarseCoef(8).data(), 168);
       return Table({list});
     }},
    {"a list of CoarseCoefs of another size becomes zeros",
     [](StreamBuilder& s) {
       s.Int(1).Int(DT_LIS).Int(DT_COARSECOEF).Int(8).Int(3).Raw(Pattern(2, 32));
     },
     [] {
       auto* list = new ListHdr(DT_COARSECOEF, nullptr, 168);
       list->GrowTo(3);
       return Table({list});
     }},
};

TEST_F(TreeFileTest, OlderPayloadSizesAreUpgradedInBothByteOrders) {
  for (const Upgrade& u : kUpgrades) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(u.name) + (big ? " (big-endian)" : ""));
      StreamBuilder stream(big);
      u.stream(stream);
      Gzip(Path("old.mtz"), stream.bytes());
      std::unique_ptr<NodeTab> back(ReadTreeFile(Path("old.mtz").c_str()));
      ASSERT_NE(back, nullptr) << TreeFileErrorText();
      std::unique_ptr<NodeTab> expect(u.expect());
      EXPECT_EQ(TreeDifference(expect.get(), back.get()), "");
      EXPECT_TRUE(checks_.Take().empty());
    }
  }
}

// The store's readers take every value of a fixed-size type to have that size, so a file with
// one of another size is damaged: it is refused with its reason, never reported as a failed
// check. Sizes that are not checked are kept as they are. The same sizes are checked in files
// of either byte order, so that what reads in one order reads in the other.
TEST_F(TreeFileTest, WrongSizesOfFixedSizeTypesAreRefused) {
  struct Case {
    const char* name;
    bool big_endian;
    Bytes stream;
    int32_t kept_len;  // 0: the file is refused
  };
  const Case cases[] = {
      {"Vector of 20 bytes", false,
       StreamBuilder().Int(1).Int(DT_VECTOR).Int(20).Zeros(20).bytes(), 0},
      {"FOVKey of 20 bytes", false,
       StreamBuilder().Int(1).Int(DT_FOVKEY).Int(20).Zeros(20).bytes(), 0},
      {"float of 3 bytes", false, StreamBuilder().Int(1).Int(DT_FLOAT).Int(3).Zeros(3).bytes(), 0},
      {"a text of any size is not checked", false,
       StreamBuilder().Int(1).Int(DT_STR).Int(3).Zeros(3).bytes(), 3},
      {"float of 3 bytes, opposite order", true,
       StreamBuilder(true).Int(1).Int(DT_FLOAT).Int(3).Zeros(3).bytes(), 0},
      {"HexKey of 8 bytes, opposite order", true,
       StreamBuilder(true).Int(1).Int(DT_HEXKEY).Int(8).Dbl(1).bytes(), 0},
      {"list of 8-byte TrackerKeys", false,
       StreamBuilder().Int(1).Int(DT_LIS).Int(DT_TRACKERKEY).Int(8).Int(3).Zeros(32).bytes(), 0},
      {"empty list of 8-byte TrackerKeys", false,
       StreamBuilder().Int(1).Int(DT_LIS).Int(DT_TRACKERKEY).Int(8).Int(0).Zeros(8).bytes(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gzip(Path("odd.mtz"), c.stream);
    std::unique_ptr<NodeTab> back(ReadTreeFile(Path("odd.mtz").c_str()));
    EXPECT_TRUE(checks_.Take().empty());
    if (c.kept_len == 0) {
      EXPECT_EQ(back, nullptr);
      EXPECT_STREQ(TreeFileErrorText(), "value of the wrong size for its type in input file");
      continue;
    }
    ASSERT_NE(back, nullptr) << TreeFileErrorText();
    const NodeHdr* node = back->At(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<const Datum*>(node)->Elem_Len(), c.kept_len);
  }
}

// ---- What a file cannot carry

TEST_F(TreeFileTest, ValuesWithoutABodyAreWrittenAsEmptySlots) {
  // An untyped datum has no kind a reader could tell from an empty slot, datums typed as a
  // table or list would be read as one, and elements of no bytes carry nothing: written as they
  // are, each would make the rest of the file unreadable.
  auto* empty_elems = new ListHdr(DT_INT, nullptr, 0);
  empty_elems->GrowTo(5);
  std::unique_ptr<NodeTab> root(Table(
      {new Datum(DT_NUL, 0), empty_elems, Int(9), new Datum(DT_NOD, 4), new Datum(DT_LIS, 0)}));
  ASSERT_EQ(WriteTreeFile(*root, Path("t.mtz").c_str(), {}), 1);
  std::unique_ptr<NodeTab> back(ReadTreeFile(Path("t.mtz").c_str()));
  ASSERT_NE(back, nullptr) << TreeFileErrorText();
  std::unique_ptr<NodeTab> expect(
      Table({nullptr, new ListHdr(DT_INT, nullptr, 0), Int(9), nullptr, nullptr}));
  EXPECT_EQ(TreeDifference(expect.get(), back.get()), "");
}

// ---- The store's operations

TEST_F(TreeFileTest, StoresWriteCompressedWhenThePreferenceSaysSo) {
  SceneStore prefs, scene;
  prefs.SuppressUndo();
  scene.SuppressUndo();
  const int32_t zero = 0;
  scene.NewList(DT_INT, &zero, 4, 0);
  for (int i = 0; i < 10000; ++i) scene.Set(DT_INT, &zero, 4, 0, i);

  ASSERT_EQ(scene.WriteFile(Path("default.mtz").c_str()), 1);  // no preferences: stored
  int32_t compress = 1;
  prefs.Set(DT_INT, &compress, 4, PREF_COMPRESS);
  SetTreeFilePreferences(&prefs);
  ASSERT_EQ(scene.WriteFile(Path("on.mtz").c_str()), 1);
  compress = 0;
  prefs.Set(DT_INT, &compress, 4, PREF_COMPRESS);
  ASSERT_EQ(scene.WriteFile(Path("off.mtz").c_str()), 1);
  SetTreeFilePreferences(nullptr);

  EXPECT_GT(ReadRaw(Path("default.mtz")).size(), 40000u);
  EXPECT_LT(ReadRaw(Path("on.mtz")).size(), 1000u);
  EXPECT_GT(ReadRaw(Path("off.mtz")).size(), 40000u);
  for (const char* name : {"default.mtz", "on.mtz", "off.mtz"}) {
    SceneStore back;
    NodeTab* root = back.Root();
    ASSERT_EQ(back.ReadFile(Path(name).c_str()), 1) << name;
    EXPECT_EQ(back.Root(), root);  // the slots move into the store's own root
    EXPECT_EQ(TreeDifference(scene.Root(), back.Root()), "") << name;
  }
}

TEST_F(TreeFileTest, ReadingIntoAStoreThatHoldsATreeIsRefused) {
  SceneStore store;
  store.SuppressUndo();
  store.NewNodeTab(0);
  ASSERT_EQ(store.WriteFile(Path("s.mtz").c_str()), 1);
  NodeHdr* kept = store.NodeAt(0);
  EXPECT_EQ(store.ReadFile(Path("s.mtz").c_str()), 0);
  EXPECT_EQ(checks_.Take(), std::vector<std::string>{"root->Count() == 0|iosvc"});
  EXPECT_EQ(store.Root()->Count(), 1);
  EXPECT_EQ(store.NodeAt(0), kept);
}

}  // namespace
}  // namespace molt
