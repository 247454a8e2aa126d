// Fixed geometry of the match pitch and of the penalty scene, in world units with the pitch centre at
// the origin, and the record of one penalty kick. Constants only; safe from any thread.
#pragma once
#include "engine/math/vector.h"

struct GameDefine {
  static constexpr float borderX1 = -5.0f;
  static constexpr float borderX2 = 5.0f;
  static constexpr float borderY1 = -7.5f;
  static constexpr float borderY2 = 7.5f;
  static constexpr engine::Vector3 goalPosUp{0.0f, 7.5f, 0.0f};
  static constexpr engine::Vector3 goalPosDown{0.0f, -7.5f, 0.0f};
  // Serve points from the artwork's pixel layout: (442, 750) and (504, 750) about (500, 750), 100 px a unit.
  static constexpr engine::Vector2 servePos1{(442.0f - 500.0f) / 100.0f, (750.0f - 750.0f) / 100.0f};
  static constexpr engine::Vector2 servePos2{(504.0f - 500.0f) / 100.0f, (750.0f - 750.0f) / 100.0f};
  static constexpr float cameraSize = 9.0f;
  static constexpr engine::Vector3 cameraPos{0.0f, 0.0f, -100.0f};
};

struct PenaltyDefine {
  static constexpr engine::Vector3 goalKeeperPos{0.0f, 7.5f, 0.0f};
  static constexpr engine::Vector3 ballPos{0.0f, 5.9f, 0.0f};
  static constexpr engine::Vector3 playerPos{-0.25f, 5.32f, 0.0f};
  static constexpr float cameraSize = 4.5f;
  static constexpr engine::Vector3 cameraPos{0.0f, 5.38f, -100.0f};
};

struct PenaltyClass {
  int playerIdx = 0;
  int cardID = 0;
  bool isSucc = false;  // the kick scored
};
