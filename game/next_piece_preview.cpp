/*
 * Keeps one preview entity that holds the next packet's two colours, plus two small copies of the
 * Virus model at fixed spots in the world. ConsumePreview hands those colours to the caller and
 * immediately draws a fresh pair, destroying the old models first; when no preview exists it draws
 * colours directly and creates one. Each tick UpdatePreviewSpin advances a shared clock, and
 * SpinPreviewMesh rebuilds both models' matrices from that absolute angle, so no turning error
 * builds up from frame to frame.
 */
#include "game/next_piece_preview.h"

#include <cmath>
#include <iostream>

#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "game/engine_seeds.h"
#include "game/matrix_math.h"
#include "game/piece_appearance.h"
#include "level/level_systems.h"

float previewSpinTime = 0.0f;

namespace {

// Fixed world spot of the preview models: height 25, depth -5, with the copied mesh scaled to 0.4;
// the left half sits at x 15 and the right half at x 17.
constexpr float kPreviewHeight = 25.0f;
constexpr float kPreviewDepth = -5.0f;
constexpr float kPreviewMeshScale = 0.4f;

float PreviewColumnX(bool isLeft) { return isLeft ? 15.0f : 17.0f; }

// Overwrites the stored colours and model handles; callers must destroy any old models first, or
// those entities are no longer referenced here.
void DrawPreviewPair(entt::registry& registry, entt::entity previewEntity) {
    auto& preview = registry.get<GAME::NextPiecePreview>(previewEntity);
    preview.leftColor = RandomPieceColor();
    preview.rightColor = RandomPieceColor();
    preview.leftPreview = CreatePreviewMesh(registry, preview.leftColor, true);
    preview.rightPreview = CreatePreviewMesh(registry, preview.rightColor, false);
}

}  // namespace

// The top two bits give 0 to 3: for example, 0xC0000000 >> 30 = 3.
int32_t PieceColorFromEngineOutput(uint32_t output) { return static_cast<int32_t>(output >> 30); }

int32_t RandomPieceColor() {
    // Function-local static, so the whole run shares one engine and every call advances the same
    // sequence.
    static SourceSeededEngine engine;
    return PieceColorFromEngineOutput(static_cast<uint32_t>(engine.Get()()));
}

entt::entity CurrentPreviewEntity(entt::registry& registry) {
    auto view = registry.view<GAME::NextPiecePreview>();
    // Takes the first entity of the view, and only that one is read; with no preview it returns
    // null, so callers know to create one.
    return view.begin() == view.end() ? entt::entity{entt::null} : *view.begin();
}

void InitNextPiecePreview(entt::registry& registry) {
    const entt::entity previewEntity = registry.create();
    registry.emplace<GAME::NextPiecePreview>(previewEntity);
    DrawPreviewPair(registry, previewEntity);
    const auto& preview = registry.get<GAME::NextPiecePreview>(previewEntity);
    std::cout << "[NextPiece] Initialized with preview: " << ColorName(preview.leftColor) << " + "
              << ColorName(preview.rightColor) << "\n";
}

void RegeneratePreview(entt::registry& registry) {
    const entt::entity previewEntity = CurrentPreviewEntity(registry);
    if (previewEntity == entt::null) {
        InitNextPiecePreview(registry);
        return;
    }
    {
        // Copied into a value so the old handles can be read while their models are destroyed; the
        // braces end the copy before the pair is redrawn.
        const auto old = registry.get<GAME::NextPiecePreview>(previewEntity);
        DestroyPreviewMesh(registry, old.leftPreview);
        DestroyPreviewMesh(registry, old.rightPreview);
    }
    DrawPreviewPair(registry, previewEntity);
    const auto& preview = registry.get<GAME::NextPiecePreview>(previewEntity);
    std::cout << "[NextPiece] Generated NEW preview: " << ColorName(preview.leftColor) << " + "
              << ColorName(preview.rightColor) << "\n";
}

void ConsumePreview(entt::registry& registry, int32_t& leftColor, int32_t& rightColor) {
    const entt::entity previewEntity = CurrentPreviewEntity(registry);
    if (previewEntity != entt::null) {
        const auto& preview = registry.get<GAME::NextPiecePreview>(previewEntity);
        leftColor = preview.leftColor;
        rightColor = preview.rightColor;
        std::cout << "[NextPiece] Consumed preview - generating next\n";
        // The colours are copied out before RegeneratePreview replaces them with the following
        // pair.
        RegeneratePreview(registry);
        return;
    }
    // Without a preview, the packet gets directly drawn colours, and a preview is then created for
    // the packet after it.
    leftColor = RandomPieceColor();
    rightColor = RandomPieceColor();
    InitNextPiecePreview(registry);
}

entt::entity CreatePreviewMesh(entt::registry& registry, int32_t color, bool isLeft) {
    // Without a Virus model the result is null, and SpinPreviewMesh skips a null handle.
    const UTIL::ModelEntry* model = FindModelWithMeshes(registry, "Virus");
    if (model == nullptr) {
        std::cout << "[NextPiece] Warning: Could not find Virus model\n";
        return entt::null;
    }
    const entt::entity source = model->meshEntities.front();
    const std::array<float, 4> position{PreviewColumnX(isLeft), kPreviewHeight, kPreviewDepth, 1.0f};

    const entt::entity preview = registry.create();
    // The preview entity carries the placement and refers to its single copied mesh through its
    // MeshCollection.
    registry.emplace<GAME::Transform>(preview, PlacedTransform(position));
    registry.emplace<UTIL::MeshCollection>(preview);
    const entt::entity mesh = CopyPieceMesh(registry, source, kPreviewMeshScale, position, color);
    registry.get<UTIL::MeshCollection>(preview).meshEntities.push_back(mesh);
    return preview;
}

void DestroyPreviewMesh(entt::registry& registry, entt::entity preview) { DestroyWithMeshes(registry, preview); }

void UpdatePreviewSpin(entt::registry& registry) {
    const entt::entity previewEntity = CurrentPreviewEntity(registry);
    if (previewEntity == entt::null) return;
    double dt = 0.0;
    if (auto* delta = registry.ctx().find<UTIL::DeltaTime>()) dt = delta->seconds;
    // The sum is formed in double and then stored as a float; with no DeltaTime in the context, 0
    // is added and the spin holds still.
    previewSpinTime = static_cast<float>(static_cast<double>(previewSpinTime) + dt);
    const auto preview = registry.get<GAME::NextPiecePreview>(previewEntity);
    SpinPreviewMesh(registry, preview.leftPreview);
    SpinPreviewMesh(registry, preview.rightPreview);
}

void SpinPreviewMesh(entt::registry& registry, entt::entity preview) {
    if (preview == entt::null || !registry.valid(preview)) return;
    auto* collection = registry.try_get<UTIL::MeshCollection>(preview);
    if (collection == nullptr) return;

    // Half a radian per second about the vertical axis: after 2 seconds the angle is 1 radian.
    const float angle = previewSpinTime * 0.5f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Row-major rotation about y with a zero translation and a last row of 0 0 0 1.
    const float rotation[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};

    // The angle is absolute, so every tick turns the model from its upright pose at its fixed
    // place. The turned pose goes into the model's Transform as well: the tick copies that
    // Transform into the drawn instances before the frame, and the model is seen turning.
    auto* transform = registry.try_get<GAME::Transform>(preview);
    float upright[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float turned[16];
    if (transform != nullptr) {
        // Only the translation row of the Transform is kept; rotation times upright puts the
        // rotation in the upper 3x3 and, because the rotation's last row is 0 0 0 1, leaves that
        // translation in the fourth row.
        for (int i = 12; i < 16; ++i) upright[i] = transform->matrix[i];
        MultiplyMatrix(rotation, upright, turned);
        for (int i = 0; i < 16; ++i) transform->matrix[i] = turned[i];
        registry.patch<GAME::Transform>(preview);
    }

    ForEachMesh(registry, preview, [&](entt::entity mesh) {
        if (!registry.valid(mesh)) return;
        auto* instance = registry.try_get<DRAW::GPUInstance>(mesh);
        if (instance == nullptr) return;
        // With a Transform, every mesh takes the model's turned matrix; without one, each mesh is
        // turned about its own translation instead.
        if (transform == nullptr) {
            for (int i = 12; i < 16; ++i) upright[i] = instance->transform[i];
            MultiplyMatrix(rotation, upright, turned);
        }
        for (int i = 0; i < 16; ++i) instance->transform[i] = turned[i];
        // patch so that update listeners on GPUInstance see the new matrix.
        registry.patch<DRAW::GPUInstance>(mesh);
    });
}
