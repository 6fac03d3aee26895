// The platform kit's pieces that need no window: events, responders, caches, the input seam
// and the matrix helpers.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "GW/GCore.h"
#include "GW/GInput.h"
#include "GW/GMath.h"
#include "components/UTIL.h"

namespace {

// Two int-backed event enums and a data struct, used to show that an event reads back only as the
// exact types written into it.
enum class OtherEvents : int { PING = 1 };
enum class SurfaceLikeEvents : int { REBUILT = 0, RELEASING = 1 };
struct SurfaceLikeData {
    int result = 0;
};

}  // namespace

// Write stores the enum value and its data together. Read succeeds only when both the enum type
// and the data type match them, and an event that was never written fails every read.
TEST(GEventTest, ReadsOnlyAsTheTypesItCarries) {
    GW::GEvent event;
    event.Write(SurfaceLikeEvents::RELEASING, SurfaceLikeData{7});

    SurfaceLikeEvents value = SurfaceLikeEvents::REBUILT;
    SurfaceLikeData data;
    ASSERT_EQ(event.Read(value, data), GW::GReturn::SUCCESS);
    EXPECT_EQ(value, SurfaceLikeEvents::RELEASING);
    EXPECT_EQ(data.result, 7);

    OtherEvents other = OtherEvents::PING;
    EXPECT_TRUE(G_FAIL(event.Read(other)));
    int wrongData = 0;
    EXPECT_TRUE(G_FAIL(event.Read(value, wrongData)));
    EXPECT_TRUE(G_FAIL(GW::GEvent{}.Read(value, data)));
}

TEST(GEventGeneratorTest, DeliversToLiveRespondersAndCachesOnce) {
    struct Sender : GW::CORE::GEventGenerator {};
    Sender sender;
    int calls = 0;
    GW::CORE::GEventResponder responder;
    ASSERT_EQ(responder.Init([&calls](const GW::GEvent&) { ++calls; }), GW::GReturn::SUCCESS);
    EXPECT_EQ(sender.AddResponder(responder), GW::GReturn::SUCCESS);
    // Adding a responder that is already registered reports REDUNDANT.
    EXPECT_EQ(sender.Register(responder), GW::GReturn::REDUNDANT);

    GW::CORE::GEventCache cache;
    // With a capacity of 2, after three pushes carrying 0, 1 and 2 the cache holds the last two,
    // so the oldest one popped carries 1.
    ASSERT_EQ(cache.Init(2), GW::GReturn::SUCCESS);
    EXPECT_EQ(sender.AddCache(cache), GW::GReturn::SUCCESS);

    GW::GEvent event;
    for (int i = 0; i < 3; ++i) {
        event.Write(OtherEvents::PING, i);
        sender.Push(event);
    }
    EXPECT_EQ(calls, 3);
    // The cache keeps the newest two.
    unsigned count = 0;
    cache.GetCount(count);
    EXPECT_EQ(count, 2u);
    GW::GEvent oldest;
    ASSERT_EQ(cache.Pop(oldest), GW::GReturn::SUCCESS);
    OtherEvents value;
    int data = -1;
    oldest.Read(value, data);
    EXPECT_EQ(data, 1);

    // A responder whose last handle is gone receives nothing more.
    responder = GW::CORE::GEventResponder();
    sender.Push(event);
    EXPECT_EQ(calls, 3);
    unsigned observers = 0;
    sender.GetObserverCount(observers);
    EXPECT_EQ(observers, 1u);
}

// Before any init, the input reports EMPTY_PROXY. InitDetached lets it answer without a window,
// and codes 256 and -1 are rejected, so the accepted range is 0 to 255.
TEST(GInputTest, KeyStatesFromTheSeamWithoutAWindow) {
    GW::INPUT::GInput input;
    float state = -1.0f;
    EXPECT_EQ(input.QueryKeyState(UTIL::InputCode::SPACE, state), GW::GReturn::EMPTY_PROXY);

    ASSERT_EQ(input.InitDetached(), GW::GReturn::SUCCESS);
    ASSERT_EQ(input.QueryKeyState(UTIL::InputCode::SPACE, state), GW::GReturn::SUCCESS);
    EXPECT_EQ(state, 0.0f);
    EXPECT_EQ(input.QueryKeyState(256, state), GW::GReturn::INVALID_ARGUMENT);
    EXPECT_EQ(input.QueryKeyState(-1, state), GW::GReturn::INVALID_ARGUMENT);

    // SimulatePumpStart opens a pump, and the simulated key and mouse position are then read back
    // as if they had come from events.
    input.SimulatePumpStart();
    input.SimulateKey(UTIL::InputCode::LEFT, true);
    input.SimulateMousePosition(320.0f, 240.0f);
    input.QueryKeyState(UTIL::InputCode::LEFT, state);
    EXPECT_EQ(state, 1.0f);
    float x = 0, y = 0;
    ASSERT_EQ(input.QueryMousePosition(x, y), GW::GReturn::SUCCESS);
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 240.0f);

    // Held across pumps until released.
    input.SimulatePumpStart();
    input.QueryKeyState(UTIL::InputCode::LEFT, state);
    EXPECT_EQ(state, 1.0f);
    input.SimulateKey(UTIL::InputCode::LEFT, false);
    input.QueryKeyState(UTIL::InputCode::LEFT, state);
    EXPECT_EQ(state, 0.0f);

    // Copies share the state: the game and the screens poll the same object.
    GW::INPUT::GInput copy = input;
    input.SimulateKey(UTIL::InputCode::MOUSE_LEFT, true);
    copy.QueryKeyState(UTIL::InputCode::MOUSE_LEFT, state);
    EXPECT_EQ(state, 1.0f);
}

// A press and a release inside one pump still read as pressed until the next pump starts.
TEST(GInputTest, ATapInsideOnePumpIsHeldUntilTheNextPump) {
    GW::INPUT::GInput input;
    input.InitDetached();
    float state = 0.0f;

    input.SimulatePumpStart();
    input.SimulateKey(UTIL::InputCode::ENTER, true);
    input.SimulateKey(UTIL::InputCode::ENTER, false);
    input.QueryKeyState(UTIL::InputCode::ENTER, state);
    EXPECT_EQ(state, 1.0f) << "the frame after the pump must see the tap";

    input.SimulatePumpStart();
    input.QueryKeyState(UTIL::InputCode::ENTER, state);
    EXPECT_EQ(state, 0.0f) << "the tap is over after the next pump";
}

TEST(GInputTest, SdlKeysAndButtonsMapToTheGameCodes) {
    struct Case {
        int sdl;
        int code;
    };
    // Keys the game uses map to their codes, while keypad enter and letters map to 0; the mouse's
    // left and right buttons map to 200 and 201.
    const Case keys[] = {
        {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_RETURN, 8},   {SDL_SCANCODE_SPACE, 23},
        {SDL_SCANCODE_UP, 29},    {SDL_SCANCODE_LEFT, 31},    {SDL_SCANCODE_RIGHT, 32},
        {SDL_SCANCODE_DOWN, 34},  {SDL_SCANCODE_KP_ENTER, 0}, {SDL_SCANCODE_A, 0},
    };
    for (const Case& c : keys) EXPECT_EQ(GW::INPUT::InputCodeFromScancode(c.sdl), c.code) << c.sdl;
    EXPECT_EQ(GW::INPUT::InputCodeFromMouseButton(SDL_BUTTON_LEFT), 200);
    EXPECT_EQ(GW::INPUT::InputCodeFromMouseButton(SDL_BUTTON_RIGHT), 201);
}

TEST(GMathTest, LookAtLeftHandedAndItsInverse) {
    GW::MATH::GMATRIXF view{};
    // The eye is at height 32 on y, looks at the origin and has z as up. Row 1 sends world y to
    // view -z, so the origin ends up 32 ahead, the 32 in element 14.
    ASSERT_EQ(GW::MATH::MakeLookAtMatrixLH({0, 32, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, view), GW::GReturn::SUCCESS);
    const GW::MATH::GMATRIXF expectedView{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 32, 1};
    EXPECT_EQ(view, expectedView);

    GW::MATH::GMATRIXF world{};
    ASSERT_EQ(GW::MATH::InvertMatrix(view, world), GW::GReturn::SUCCESS);
    // The inverse is the camera's world matrix, with the eye position (0, 32, 0) in elements 12 to
    // 14.
    const GW::MATH::GMATRIXF expectedWorld{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 32, 0, 1};
    EXPECT_EQ(world, expectedWorld);

    // A general matrix times its inverse is the identity.
    const GW::MATH::GMATRIXF m{2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1};
    GW::MATH::GMATRIXF inverse{};
    ASSERT_EQ(GW::MATH::InvertMatrix(m, inverse), GW::GReturn::SUCCESS);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[r * 4 + k] * inverse[k * 4 + c];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
        }
    }
}

TEST(GMathTest, DegenerateInputsFail) {
    GW::MATH::GMATRIXF out = GW::MATH::IdentityMatrix();
    // The second row is twice the first, so the matrix is singular: the inverse fails and out
    // keeps its identity.
    const GW::MATH::GMATRIXF singular{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(GW::MATH::InvertMatrix(singular, out), GW::GReturn::FAILURE);
    EXPECT_EQ(out, GW::MATH::IdentityMatrix()) << "a failed inverse leaves the output alone";
    // An eye equal to the target gives no view direction, and an up vector along the eye-to-target
    // line gives no side axis, so both calls fail.
    EXPECT_EQ(GW::MATH::MakeLookAtMatrixLH({1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 0, 0}, out), GW::GReturn::FAILURE);
    EXPECT_EQ(GW::MATH::MakeLookAtMatrixLH({0, 5, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, out), GW::GReturn::FAILURE);
}
