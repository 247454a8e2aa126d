// FGameDef: the 106 tuning values of the match simulation (distances, speeds, weights, percentages),
// class-level and starting at their defaults. FGameDefine.Parse overwrites the values a tuning file names.
//
// The tuning file is {"data":[{"Name":"playerSpeed","Val":"4.2"}, ...]}: each "Val" is text. A value's key
// is its field name, except "midShoot" (PmidShoot), "passAddSpeed" (passASpeed) and "shootAddSpeed"
// (shootASpeed); keys match exactly and unknown names are ignored. SpaceTimeS and bDoorDiss read their
// text as an integer. Main thread only (the values are plain globals).
#pragma once
#include <stdexcept>
#include <string>

#include "data/json_parse.h"

// A "Val" text that is not the number its field needs.
class NumberFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FGameDef {
  static inline float friendDis = 3.5f;
  static inline float fbDis = 1.5f;
  static inline float rivalDis = 1;
  static inline float defendDis = 0.5f;
  static inline float ballDiss = 3;
  static inline float doorDiss = 30;
  static inline float passDis = 2;
  static inline float stealDis = 0.5f;
  static inline float catchDis = 0.5f;
  static inline float mantomanDis = 5;
  static inline float mantoballDis = 6;
  static inline float bDoorDiss = 0;
  static inline float Yballdiss = 0;
  static inline float DianchangeSpeed = 0;
  static inline float DefendrunDiss = 0;
  static inline float Byballdiss = 0;
  static inline float Myballdiss = 0;
  static inline float Fyballdiss = 0;
  static inline float Qianchang = 0;
  static inline float LimitbDoor = 0;
  static inline float Dmovediss = 100;
  static inline float DissIgnore52 = 200;
  static inline float ShoulongF = 350;
  static inline float ShoulongC = 180;
  static inline float ShoulongB = 0;
  static inline float aFriend = 5;
  static inline float aRival = 3;
  static inline float aDefend = 10;
  static inline float aDoor = 5;
  static inline float bDoor = 50;
  static inline float cDoor = 5;
  static inline float aBall = 100;
  static inline float bBall = 200;
  static inline float aBorder = 3;
  static inline float aSuitable = 0;
  static inline float aMantoman = 6;
  static inline float aMantoball = 6;
  static inline float aYuewei = 0;
  static inline float dribblingSpeed = 3.2f;
  static inline float playerSpeed = 4;
  static inline float passSpeed = 3;
  static inline float shootSpeed = 4;
  static inline float passASpeed = -0.7f;
  static inline float shootASpeed = -1;
  static inline float GKspeed = 4;
  static inline float outSpeed = 0.8f;
  static inline float pushSpeed = 2;
  static inline float cornerSpeed = 3;
  static inline float inGKSpeed = 0;
  static inline float GKrenyifSpeed = 0;
  static inline float ZhuSpeed = 1;
  static inline float ZhuAdd = -1;
  static inline float Pshoot = 30;
  static inline float Pcrosssteal = 30;
  static inline float Pcarrying = 30;
  static inline float Ppass = 40;
  static inline float Pcross = 30;
  static inline float Ppasssteal = 5;
  static inline float PmidShoot = 50;
  static inline float PgetShoot = 50;
  static inline float PminheadShoot = 0;
  static inline float PminVolley = 0;
  static inline float PbigTOShoot = 0;
  static inline float PbigTOPass = 0;
  static inline float PbigTOCarry = 0;
  static inline float PbigTOCross = 0;
  static inline float PbigVolley = 0;
  static inline float PbigBanana = 0;
  static inline float PfrontShoot = 0;
  static inline float PfrontPass = 0;
  static inline float PfrontCarry = 0;
  static inline float PfrontCross = 0;
  static inline float PbackPass = 0;
  static inline float PbackCarry = 0;
  static inline float PbackCross = 0;
  static inline float Pshootinleast = 0;
  static inline float Pshootinmost = 0;
  static inline float Pshootbiaozhun = 0;
  static inline float Pshootxishu = 0;
  static inline float Pcarryduan = 0;
  static inline float Pcarryduanleast = 0;
  static inline float Pcarryduanmost = 0;
  static inline float Pcarryduanxishu = 0;
  static inline float Pcrossduan = 0;
  static inline float Pcrossduanleast = 0;
  static inline float Pcrossduanmost = 0;
  static inline float Pcrossduanxishu = 0;
  static inline float PshortPass = 0;
  static inline float PshortPassleast = 0;
  static inline float PshortPassmost = 0;
  static inline float PshortPassxishu = 0;
  static inline float Plongpass = 0;
  static inline float Plongpassleast = 0;
  static inline float Plongpassmost = 0;
  static inline float Plongpassmostxishu = 0;
  static inline float PGKpass = 0;
  static inline float PGKpassleast = 0;
  static inline float PGKpassmost = 0;
  static inline float PGKpassxishu = 0;
  static inline float crossMultiple = 0;
  static inline float SpaceTime = 0;
  static inline int SpaceTimeS = 0;
  static inline float WuMostSpeed = 0;
  static inline float WuMinSpeed = 0;
  static inline float WuSpeedfenmu = 0;
  static inline float WuSpeedcifang = 0;
};

class FGameDefine {
 public:
  // Malformed JSON or a missing "data" applies nothing; a bad "Val" throws NumberFormatError and leaves
  // the items before it applied.
  static void Parse(const std::string& text);

  // Reused by every Parse; holds the last item read.
  static inline JsonParse parse;
};
