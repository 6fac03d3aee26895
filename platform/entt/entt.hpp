#pragma once
// The entity registry the game stands on: our own small implementation of the part of
// EnTT's interface the game uses, with the same names and observable behaviour.

#include "dispatcher.hpp"
#include "entity.hpp"
#include "registry.hpp"
#include "signal.hpp"
#include "storage.hpp"
#include "view.hpp"
