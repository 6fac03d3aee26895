// H2B mesh files: the exact layout a valid file imports with, and every malformed file turned
// away without reading past its end.
#include <gtest/gtest.h>

#include <cstring>

#include "level/h2b_reader.h"
#include "level_test_support.h"

using level_test::H2BFixture;
using level_test::TempFolder;

namespace {

// A zero size compares equal without calling memcmp, so the data() pointers of empty vectors,
// which may be null, are never passed to it.
bool SameBytes(const void* a, const void* b, size_t size) { return size == 0 || std::memcmp(a, b, size) == 0; }

// The counts are checked with ASSERT before any indexing, so a short reader stops this helper
// before the loops below read past the end of its vectors; a failed ASSERT returns from this
// helper only, not from the calling test.
void ExpectReaderHolds(const H2BReader& reader, const H2BFixture& fixture) {
    ASSERT_EQ(reader.vertexCount, fixture.vertices.size());
    ASSERT_EQ(reader.indexCount, fixture.indices.size());
    ASSERT_EQ(reader.materialCount, fixture.materials.size());
    ASSERT_EQ(reader.meshCount, fixture.meshes.size());
    ASSERT_EQ(reader.vertices.size(), fixture.vertices.size());
    // Vertices are compared byte for byte over the whole vector, so every field and any padding
    // between fields must match what the fixture wrote.
    EXPECT_TRUE(
        SameBytes(reader.vertices.data(), fixture.vertices.data(), fixture.vertices.size() * sizeof(H2B::VERTEX)));
    EXPECT_EQ(reader.indices, fixture.indices);
    ASSERT_EQ(reader.materials.size(), fixture.materials.size());
    ASSERT_EQ(reader.batches.size(), fixture.materials.size());
    for (size_t m = 0; m < fixture.materials.size(); ++m) {
        EXPECT_TRUE(
            SameBytes(&reader.materials[m].attributes, &fixture.materials[m].attributes, sizeof(H2B::ATTRIBUTES)));
        // Each material carries ten name slots; an empty name in the fixture must come back as a
        // null pointer, not as a pointer to an empty string.
        for (int n = 0; n < 10; ++n) {
            const std::string& expected = fixture.materials[m].names[n];
            const char* actual = reader.materials[m].names[n];
            if (expected.empty()) {
                EXPECT_EQ(actual, nullptr);
            } else {
                ASSERT_NE(actual, nullptr);
                EXPECT_STREQ(actual, expected.c_str());
            }
        }
        // The reader keeps one batch per material (checked above), while a fixture may list fewer
        // batches; any material beyond them is expected to have a value-initialised batch with
        // zero count and zero offset.
        H2B::BATCH expected = m < fixture.batches.size() ? fixture.batches[m] : H2B::BATCH{};
        EXPECT_EQ(reader.batches[m].indexCount, expected.indexCount);
        EXPECT_EQ(reader.batches[m].indexOffset, expected.indexOffset);
    }
    ASSERT_EQ(reader.meshes.size(), fixture.meshes.size());
    for (size_t m = 0; m < fixture.meshes.size(); ++m) {
        const H2B::MESH& mesh = reader.meshes[m];
        // As with material names, an empty mesh name is expected as a null pointer.
        if (fixture.meshes[m].name.empty()) {
            EXPECT_EQ(mesh.name, nullptr);
        } else {
            EXPECT_STREQ(mesh.name, fixture.meshes[m].name.c_str());
        }
        EXPECT_EQ(mesh.drawInfo.indexCount, fixture.meshes[m].indexCount);
        EXPECT_EQ(mesh.drawInfo.indexOffset, fixture.meshes[m].indexOffset);
        EXPECT_EQ(mesh.materialIndex, fixture.meshes[m].materialIndex);
    }
}

// The name goes to SCOPED_TRACE so that a failure tells which case produced it.
struct NamedFixture {
    const char* name;
    H2BFixture fixture;
};

std::vector<NamedFixture> ValidFixtures() {
    std::vector<NamedFixture> cases;
    cases.push_back({"one mesh", level_test::TriangleModel(1)});
    cases.push_back({"three meshes", level_test::TriangleModel(3)});
    // A default fixture writes a header whose counts are all zero and no sections after it; this
    // must still parse.
    cases.push_back({"all counts zero", H2BFixture{}});

    H2BFixture noMaterials = level_test::TriangleModel(2);
    noMaterials.materials.clear();
    noMaterials.batches.clear();
    // The materials are removed while each mesh keeps its material index, so the reader is
    // expected not to check that index against the material count.
    cases.push_back({"no materials, meshes keep their material index", noMaterials});

    H2BFixture emptyNames = level_test::TriangleModel(1);
    emptyNames.materials[0].names = {};
    emptyNames.meshes[0].name = "";
    // Assigning {} empties all ten material names.
    cases.push_back({"empty strings", emptyNames});

    H2BFixture longest = level_test::TriangleModel(1);
    longest.meshes[0].name = std::string(259, 'n');
    longest.materials[0].names[9] = std::string(259, 'm');
    // 259 characters plus the terminating zero byte fill 260 bytes exactly, the largest string
    // accepted; the bad case with 260 characters finds no zero byte and is rejected.
    cases.push_back({"strings of 259 characters", longest});

    H2BFixture anyFirstByte = level_test::TriangleModel(1);
    anyFirstByte.version = {0xFF, 0x31, 0x39, 0x64};
    // Bytes 1 to 3 are the lowest values the bad cases show are accepted, each one less is
    // rejected, while byte 0 is 0xFF and the file still parses.
    cases.push_back({"version byte 0 is not examined", anyFirstByte});

    H2BFixture highVersion = level_test::TriangleModel(1);
    highVersion.version = {'0', 0x7F, 0x7F, 0x7F};
    // 0x7F is the largest value a signed byte holds; the bad cases with 0x80 and above show the
    // bytes are read as signed, so those values count as negative.
    cases.push_back({"highest accepted version", highVersion});

    H2BFixture meshAtEnd = level_test::TriangleModel(2);
    meshAtEnd.meshes[1].indexOffset = 3;
    meshAtEnd.meshes[1].indexCount = 3;  // ends exactly at the index count
    cases.push_back({"mesh range ending at the last index", meshAtEnd});
    return cases;
}

// Every bad case starts from a two-mesh triangle model, which holds six vertices and six indices
// and has mesh 1 at index offset 3, as the case comments below rely on.
std::vector<NamedFixture> BadFixtures() {
    std::vector<NamedFixture> cases;
    // Calling the lambda builds a fresh fixture each time, so no change leaks from one case into
    // the next.
    auto base = [] { return level_test::TriangleModel(2); };
    auto withVersion = [&](std::array<uint8_t, 4> version) {
        H2BFixture fixture = base();
        fixture.version = version;
        return fixture;
    };
    // Each of these three cases sets one byte one below the lowest accepted value, and leaves the
    // other two bytes at theirs.
    cases.push_back({"version byte 1 too small", withVersion({'0', 0x30, 0x39, 0x64})});
    cases.push_back({"version byte 2 too small", withVersion({'0', 0x31, 0x38, 0x64})});
    cases.push_back({"version byte 3 too small", withVersion({'0', 0x31, 0x39, 0x63})});
    cases.push_back({"version byte 1 negative", withVersion({'0', 0x80, 0x39, 0x64})});
    cases.push_back({"version byte 2 negative", withVersion({'0', 0x31, 0xFF, 0x64})});
    cases.push_back({"version byte 3 negative", withVersion({'0', 0x31, 0x39, 0x90})});

    // An argument of -1 leaves that count as the fixture computes it, as the one-field cases below
    // rely on.
    auto withCounts = [&](int64_t vertices, int64_t indices, int64_t materials, int64_t meshes) {
        H2BFixture fixture = base();
        fixture.vertexCountOverride = vertices;
        fixture.indexCountOverride = indices;
        fixture.materialCountOverride = materials;
        fixture.meshCountOverride = meshes;
        return fixture;
    };
    // 0xFFFFFFFF is the largest 32-bit count; the reader must turn it away from the file's size
    // instead of trying to read that many records.
    cases.push_back({"vertex count beyond the file", withCounts(0xFFFFFFFF, -1, -1, -1)});
    cases.push_back({"index count beyond the file", withCounts(-1, 0xFFFFFFFF, -1, -1)});
    cases.push_back({"material count beyond the file", withCounts(-1, -1, 0xFFFFFFFF, -1)});
    cases.push_back({"mesh count beyond the file", withCounts(-1, -1, -1, 0xFFFFFFFF)});
    // The file holds two meshes, but its header claims three.
    cases.push_back({"one mesh more than the file holds", withCounts(-1, -1, -1, 3)});

    H2BFixture rangePastEnd = base();
    rangePastEnd.meshes[1].indexCount = 4;  // offset 3 + 4 > 6 indices
    cases.push_back({"mesh range past the indices", rangePastEnd});

    H2BFixture rangeWraps = base();
    rangeWraps.meshes[0].indexOffset = 0xFFFFFFFF;
    rangeWraps.meshes[0].indexCount = 2;  // wraps to 1 in 32 bits
    cases.push_back({"mesh range that wraps in 32 bits", rangeWraps});

    H2BFixture indexTooLarge = base();
    indexTooLarge.indices[4] = 6;  // six vertices: 0..5
    cases.push_back({"index equal to the vertex count", indexTooLarge});

    // A default fixture has no vertices, so index 0 is already out of range: every index must be
    // below the vertex count, which here is zero.
    H2BFixture indicesWithoutVertices;
    indicesWithoutVertices.indices = {0, 0, 0};
    cases.push_back({"indices without vertices", indicesWithoutVertices});

    H2BFixture longName = base();
    longName.meshes[0].name = std::string(260, 'n');
    cases.push_back({"mesh name without its zero byte within 260 bytes", longName});

    H2BFixture longMaterialName = base();
    longMaterialName.materials[1].names[3] = std::string(300, 'm');
    cases.push_back({"material name too long", longMaterialName});
    return cases;
}

}  // namespace

// One reader is used for every case, so each parse must replace what the previous one left behind.
TEST(H2BReader, ValidFilesImportWithTheirExactLayout) {
    TempFolder folder;
    H2BReader reader;
    for (const NamedFixture& item : ValidFixtures()) {
        SCOPED_TRACE(item.name);
        std::string path = folder / "model.h2b";
        level_test::WriteBytes(path, item.fixture.Bytes());
        // ASSERT ends the test at the first valid file that fails; SCOPED_TRACE names that case in
        // the failure message.
        ASSERT_TRUE(ParseH2BFile(reader, path));
        ExpectReaderHolds(reader, item.fixture);
    }
}

namespace {
// Declared here and defined further down, so that the malformed-file test can use them.
std::vector<std::string> LogTexts(const std::string& logPath);
LevelFileModel ModelEntry(std::vector<std::string> names, std::array<float, 3> c0, std::array<float, 3> c6,
                          bool staticCollidable = false, bool hasGameType = false);
}  // namespace

// Each bad file is checked twice: directly through ParseH2BFile, then through ImportH2BFiles,
// which must log it and keep nothing of it.
TEST(H2BReader, MalformedFilesAreRejected) {
    TempFolder folder;
    H2BReader reader;
    for (const NamedFixture& item : BadFixtures()) {
        SCOPED_TRACE(item.name);
        std::string path = folder / "model.h2b";
        level_test::WriteBytes(path, item.fixture.Bytes());
        EXPECT_FALSE(ParseH2BFile(reader, path));

        // Through the import: reported, skipped, nothing of it in the store.
        std::remove((folder / "log.txt").c_str());
        GW::SYSTEM::GLog log;
        log.Init((folder / "log.txt").c_str());
        LevelFileModelTable table;
        // The table is keyed by the file name inside the folder; the error line expected below
        // carries the folder path joined with that name.
        table["model.h2b"] = ModelEntry({"model"}, {0, 0, 0}, {1, 1, 1});
        CPULevelData store;
        ImportH2BFiles(store, folder.path().string(), table, log);
        EXPECT_TRUE(store.models.empty());
        EXPECT_TRUE(store.vertices.empty());
        EXPECT_TRUE(store.objects.empty());
        EXPECT_TRUE(store.internedStrings.empty());
        // A file that exists but is malformed is expected to get the same "Not Found" error and
        // warning as an absent one.
        EXPECT_EQ(
            LogTexts(folder / "log.txt"),
            (std::vector<std::string>{"[MESSAGE]\tBegin Importing .H2B File Data.", "[ERROR]\tH2B Not Found: " + path,
                                      "[WARNING]\tLoading will continue but model(s) are missing.",
                                      "[MESSAGE]\tImporting of .H2B File Data Complete."}));
    }
    EXPECT_FALSE(ParseH2BFile(reader, folder / "missing.h2b"));
    // A path that names a folder must fail as well, just as a missing file does.
    EXPECT_FALSE(ParseH2BFile(reader, folder.path().string()));  // a folder is no file
}

TEST(H2BReader, FilesCutShortAnywhereAreRejected) {
    TempFolder folder;
    H2BReader reader;
    H2BFixture fixture = level_test::TriangleModel(3);
    std::vector<char> bytes = fixture.Bytes();
    std::vector<size_t> cuts;
    // For a boundary at 0, boundary - 1 wraps to the largest size_t, and the size check below
    // drops it; a cut equal to the file size is dropped too, so the whole file is never among the
    // cuts.
    for (size_t boundary : fixture.boundaries) {
        // At each section boundary, one byte before it, and one byte into the next section.
        for (size_t cut : {boundary - 1, boundary, boundary + 1}) {
            if (cut < bytes.size()) cuts.push_back(cut);
        }
    }
    // A cut at 0 gives an empty file.
    cuts.push_back(0);
    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
        std::string path = folder / "cut.h2b";
        level_test::WriteBytes(path, std::vector<char>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(ParseH2BFile(reader, path));
    }
    // The uncut bytes must still parse, which shows that the cut files fail because they are short
    // and not for some other reason.
    level_test::WriteBytes(folder / "whole.h2b", bytes);
    EXPECT_TRUE(ParseH2BFile(reader, folder / "whole.h2b"));
}

TEST(H2BReader, EachParseStartsFromAnEmptyReader) {
    TempFolder folder;
    H2BReader reader;
    level_test::WriteBytes(folder / "big.h2b", level_test::TriangleModel(3).Bytes());
    level_test::WriteBytes(folder / "empty.h2b", H2BFixture{}.Bytes());
    // A three-mesh file parsed before an empty one must leave nothing in the reader's vectors or
    // its interned strings.
    ASSERT_TRUE(ParseH2BFile(reader, folder / "big.h2b"));
    ASSERT_TRUE(ParseH2BFile(reader, folder / "empty.h2b"));
    EXPECT_TRUE(reader.vertices.empty());
    EXPECT_TRUE(reader.meshes.empty());
    EXPECT_TRUE(reader.internedStrings.empty());
    // A failed parse also clears the reader, so vertexCount goes back to zero and nothing of the
    // empty file is left.
    EXPECT_FALSE(ParseH2BFile(reader, folder / "missing.h2b"));
    EXPECT_EQ(reader.vertexCount, 0u);
}

namespace {

// Only corners 0 and 6 of the bounds are set; from them the import builds the collider. For
// example, (-1,-2,-3) and (3,2,1) give centre (1,0,-1), the midpoint, and extents (2,2,2), half
// the difference, as the key-order test expects.
LevelFileModel ModelEntry(std::vector<std::string> names, std::array<float, 3> c0, std::array<float, 3> c6,
                          bool staticCollidable, bool hasGameType) {
    LevelFileModel model;
    model.bounds[0] = c0;
    model.bounds[6] = c6;
    model.staticCollidable = staticCollidable;
    model.hasGameType = hasGameType;
    for (size_t i = 0; i < names.size(); ++i) {
        model.instanceNames.push_back(names[i]);
        std::array<float, 16> matrix{};
        // d * 5 reaches elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix, giving an identity
        // matrix.
        for (int d = 0; d < 4; ++d) matrix[d * 5] = 1.0f;
        // Element 12 holds i + 1, which tells each instance's transform apart; the second Beta
        // instance is checked for 2 there.
        matrix[12] = static_cast<float>(i + 1);
        model.instanceTransforms.push_back(matrix);
    }
    return model;
}

std::vector<std::string> LogTexts(const std::string& logPath) {
    // The log file's lines end in CR LF, and that is where it is split.
    return level_test::LogTexts(level_test::ReadText(logPath), "\r\n");
}

}  // namespace

// Beta is inserted before Alpha, yet Alpha is expected as model 0, so models are appended in key
// order, not in insertion order.
TEST(H2BImport, ModelsAppendInKeyOrderWithTheirStartsAndRecords) {
    TempFolder folder;
    H2BFixture first = level_test::TriangleModel(2, "Shared");
    // The second file repeats the first file's mesh and material names and adds a third one, so
    // the store must share the names they have in common.
    H2BFixture second = level_test::TriangleModel(3, "Shared");  // mesh and material names repeat
    level_test::WriteBytes(folder / "Alpha.h2b", first.Bytes());
    level_test::WriteBytes(folder / "Beta.h2b", second.Bytes());

    LevelFileModelTable table;
    table["Beta.h2b"] = ModelEntry({"Beta.1", "Beta.2"}, {-1, -2, -3}, {3, 2, 1}, true, true);
    table["Alpha.h2b"] = ModelEntry({"Alpha"}, {0, 0, 0}, {2, 4, 6});

    GW::SYSTEM::GLog log;
    ASSERT_EQ(log.Init((folder / "log.txt").c_str()), GW::GReturn::SUCCESS);
    CPULevelData store;
    ImportH2BFiles(store, folder.path().string(), table, log);

    ASSERT_EQ(store.models.size(), 2u);
    const DRAW::LevelModel& alpha = store.models[0];
    const DRAW::LevelModel& beta = store.models[1];
    EXPECT_STREQ(alpha.fileName, "Alpha.h2b");
    EXPECT_STREQ(beta.fileName, "Beta.h2b");
    EXPECT_EQ(alpha.vertexStart, 0u);
    EXPECT_EQ(beta.vertexCount, 9u);
    EXPECT_EQ(beta.indexCount, 9u);
    EXPECT_EQ(beta.materialCount, 3u);
    EXPECT_EQ(beta.meshCount, 3u);
    // Alpha's two meshes take 6 vertices, 6 indices, 2 materials, 2 meshes and 2 batches, so each
    // of Beta's starts lies just past Alpha's counts.
    EXPECT_EQ(beta.vertexStart, 6u);
    EXPECT_EQ(beta.indexStart, 6u);
    EXPECT_EQ(beta.materialStart, 2u);
    EXPECT_EQ(beta.meshStart, 2u);
    EXPECT_EQ(beta.batchStart, 2u);
    // Each model gets one collider, in model order, so Beta's collider is number 1.
    EXPECT_EQ(beta.colliderIndex, 1u);
    EXPECT_TRUE(beta.staticCollidable);
    EXPECT_TRUE(beta.hasGameType);
    EXPECT_FALSE(alpha.staticCollidable);

    // Indices stay relative to their own model's first vertex.
    std::vector<uint32_t> expectedIndices = first.indices;
    expectedIndices.insert(expectedIndices.end(), second.indices.begin(), second.indices.end());
    EXPECT_EQ(store.indices, expectedIndices);
    // 6 + 9 vertices; materials, batches and meshes are each 2 + 3.
    EXPECT_EQ(store.vertices.size(), 15u);
    EXPECT_EQ(store.materials.size(), 5u);
    EXPECT_EQ(store.batches.size(), 5u);
    EXPECT_EQ(store.meshes.size(), 5u);

    // One copy of each text: the same names in both files share their characters.
    EXPECT_EQ(store.meshes[0].name, store.meshes[2].name);
    EXPECT_EQ(store.materials[1].names[0], store.materials[3].names[0]);
    // Mesh 4 is Beta's third mesh, and only Beta has that name, so the interned set holds it
    // exactly once.
    EXPECT_STREQ(store.meshes[4].name, "Shared2");
    EXPECT_EQ(store.internedStrings.count("Shared2"), 1u);

    ASSERT_EQ(store.colliders.size(), 2u);
    const UTIL::Collider& box = store.colliders[1];
    EXPECT_EQ(box.center, (std::array<float, 4>{1, 0, -1, 1}));
    EXPECT_EQ(box.extents, (std::array<float, 4>{2, 2, 2, 1}));
    EXPECT_EQ(box.rotation, (std::array<float, 4>{0, 0, 0, 1}));

    ASSERT_EQ(store.modelInstances.size(), 2u);
    EXPECT_EQ(store.modelInstances[1].modelIndex, 1u);
    // Alpha's single instance takes transform 0, so Beta's two instances take transforms 1 and 2.
    EXPECT_EQ(store.modelInstances[1].transformStart, 1u);
    EXPECT_EQ(store.modelInstances[1].transformCount, 2u);
    EXPECT_EQ(store.modelInstances[1].reserved, 0u);
    ASSERT_EQ(store.transforms.size(), 3u);
    EXPECT_EQ(store.transforms[2][12], 2.0f);

    // Each instance name becomes one object, which records its model and its transform.
    ASSERT_EQ(store.objects.size(), 3u);
    EXPECT_STREQ(store.objects[0].name, "Alpha");
    EXPECT_STREQ(store.objects[2].name, "Beta.2");
    EXPECT_EQ(store.objects[2].modelIndex, 1u);
    EXPECT_EQ(store.objects[1].transformIndex, 1u);
    EXPECT_EQ(store.objects[2].transformIndex, 2u);

    EXPECT_EQ(LogTexts(folder / "log.txt"),
              (std::vector<std::string>{"[MESSAGE]\tBegin Importing .H2B File Data.", "[INFO]\tH2B Imported: Alpha.h2b",
                                        "[INFO]\tH2B Imported: Beta.h2b",
                                        "[MESSAGE]\tImporting of .H2B File Data Complete."}));
}

// Absent.h2b is missing, while Outside.h2b exists but has index 99 with only three vertices; both
// are expected to log an error and a warning in key order, around Good's line, and to add no
// model, collider, transform, instance or object.
TEST(H2BImport, UnreadableModelsAreReportedOnceAndSkipped) {
    TempFolder folder;
    level_test::WriteBytes(folder / "Good.h2b", level_test::TriangleModel(1).Bytes());
    H2BFixture outside = level_test::TriangleModel(1);
    outside.indices[0] = 99;
    level_test::WriteBytes(folder / "Outside.h2b", outside.Bytes());

    LevelFileModelTable table;
    table["Absent.h2b"] = ModelEntry({"Absent.1", "Absent.2"}, {0, 0, 0}, {1, 1, 1});
    table["Good.h2b"] = ModelEntry({"Good"}, {0, 0, 0}, {1, 1, 1});
    table["Outside.h2b"] = ModelEntry({"Outside"}, {0, 0, 0}, {1, 1, 1});

    GW::SYSTEM::GLog log;
    ASSERT_EQ(log.Init((folder / "log.txt").c_str()), GW::GReturn::SUCCESS);
    CPULevelData store;
    ImportH2BFiles(store, folder.path().string(), table, log);

    ASSERT_EQ(store.models.size(), 1u);
    EXPECT_STREQ(store.models[0].fileName, "Good.h2b");
    EXPECT_EQ(store.colliders.size(), 1u);
    EXPECT_EQ(store.transforms.size(), 1u);
    EXPECT_EQ(store.objects.size(), 1u);
    EXPECT_EQ(store.modelInstances.size(), 1u);

    const std::string modelPath = folder.path().string();
    EXPECT_EQ(LogTexts(folder / "log.txt"),
              (std::vector<std::string>{
                  "[MESSAGE]\tBegin Importing .H2B File Data.", "[ERROR]\tH2B Not Found: " + modelPath + "/Absent.h2b",
                  "[WARNING]\tLoading will continue but model(s) are missing.", "[INFO]\tH2B Imported: Good.h2b",
                  "[ERROR]\tH2B Not Found: " + modelPath + "/Outside.h2b",
                  "[WARNING]\tLoading will continue but model(s) are missing.",
                  "[MESSAGE]\tImporting of .H2B File Data Complete."}));
}
