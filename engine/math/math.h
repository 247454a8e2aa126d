// The engine's math types in one include.
#pragma once
#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/mathf.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
