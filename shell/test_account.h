// TestAccount: a plain record exposed to scripts with a map from id to it; the client itself never uses
// it. Plain value; any thread.
#pragma once
#include <map>
#include <string>
#include <utility>

struct TestAccount {
  int id = 0;
  std::string name;
  int sex = 0;
  TestAccount(int id_, std::string name_, int sex_) : id(id_), name(std::move(name_)), sex(sex_) {}
};

using TestAccountMap = std::map<int, TestAccount>;
