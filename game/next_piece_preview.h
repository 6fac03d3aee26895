#pragma once
// The next packet's colours, chosen one packet ahead, and the two spinning models that show
// them beside the board.

#include <cstdint>

#include <entt/entt.hpp>

// Seconds the preview has been spinning; grows while a preview exists and is never reset.
extern float previewSpinTime;

// A random colour 0..3 from the game's shared engine (seeded once, at first use).
int32_t RandomPieceColor();
// The colour a 32-bit engine output stands for: its top two bits.
int32_t PieceColorFromEngineOutput(uint32_t output);

// The preview the game reads: the newest one, or entt::null when there is none.
entt::entity CurrentPreviewEntity(entt::registry& registry);

void InitNextPiecePreview(entt::registry& registry);
void RegeneratePreview(entt::registry& registry);
// Hands out the colours of the next packet and at once draws the following pair.
void ConsumePreview(entt::registry& registry, int32_t& leftColor, int32_t& rightColor);

// One preview model; entt::null when the level has no "Virus" model.
entt::entity CreatePreviewMesh(entt::registry& registry, int32_t color, bool isLeft);
void DestroyPreviewMesh(entt::registry& registry, entt::entity preview);

void UpdatePreviewSpin(entt::registry& registry);
void SpinPreviewMesh(entt::registry& registry, entt::entity preview);
