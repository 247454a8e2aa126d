/*
 * Everything here works through one reference, showObj: the mode buttons and the side switch
 * choose which of the four portraits it refers to, Update prints its placement and LateUpdate
 * moves it. Placements pass from the portraits into _npcPosDic when the record button is pressed,
 * and from there to the table file on saving, so recording alone writes nothing to disk. Start has
 * to run before loading or saving, because it turns npcTablePath from a file name into a path. A
 * click on a list item built by FillList sets lhName, the name used when the input field is empty.
 */
#include "data/npc_tool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/io/file_util.h"
#include "engine/platform/application.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Log;

namespace {

constexpr const char* kReadError = "无法读取 tempNpcPos.csv!!!";

// One number stands for the portrait's scale, taken from x; the y and z scales reach neither the
// label nor a recorded placement.
NpcPlacement PlacementOf(const GameObject& go) {
  const engine::Transform* t = go.transform();
  return {t->localPosition().x, t->localPosition().y, t->localScale().x};
}

// The file name up to its first "."; template-object files end in ".template.json" or ".prefab.json".
std::vector<std::string> TemplateNames(const std::string& folder) {
  std::vector<std::string> names;
  // The error_code overloads keep file system failures from throwing: an error while stepping ends
  // the loop with the names found so far, and an entry whose type cannot be read is skipped.
  std::error_code ec;
  // A folder that is missing or unreadable lists nothing; the count logged then says 0.
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const std::string file = it->path().filename().string();
    if (!file.ends_with(".template.json") && !file.ends_with(".prefab.json")) continue;
    // "guard.template.json" gives "guard", and so would "guard.v2.prefab.json", since the cut is
    // at the first dot. A file called just ".template.json" gives an empty name and is dropped.
    std::string name = file.substr(0, file.find('.'));
    if (!name.empty()) names.push_back(std::move(name));
  }
  // Directory iteration has no specified order, so the sort keeps the list stable from one load to
  // the next.
  std::sort(names.begin(), names.end());
  return names;
}

// to_chars without a precision gives the shortest text that reads back as the same float, whatever
// the locale: 0.5 gives "0.5" and 1250 gives "1250". The exponent form is used where it is
// shorter, so 100000 gives "1e+05".
std::string FloatText(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// An unset reference is ignored, so callers can pass views that a scene leaves out.
void Show(const engine::Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

std::string NpcTool::TablePathFor(const std::string& assetFolder, const std::string& fileName) {
  // Trailing slashes have to go first: parent_path of "proj/Assets/" is "proj/Assets", which would
  // put the table inside the asset folder. The size test in the loop keeps a lone "/" whole.
  std::string folder = engine::NormalizePath(assetFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Only the folder's own name gives way to the file: an "Assets" higher up in the path stays.
  fs::path parent = fs::path(folder).parent_path();
  // With "proj/Assets/" and "npc.csv" the parent is "proj" and the result "proj/npc.csv".
  return (parent / fileName).generic_string();
}

std::string NpcTool::PosText(const std::string& name, const NpcPlacement& p) {
  // trunc, not a cast to an integer, so a position out of the integers' range still shows; + 0 turns
  // the -0 of (-0.5 truncated) into 0.
  auto integerPart = [](float v) { return FloatText(std::trunc(v + 1000) + 0.0f); };
  // X and Y are shown 1000 higher than the position: 250.7 appears as 1250 and -1000.5 as 0. A
  // recorded placement holds the unshifted values, so label and record differ by design of this
  // line.
  return name + "\n动态立绘位置:\nX:" + integerPart(p.x) + "\nY:" + integerPart(p.y) + "\nScale:" + FloatText(p.scale);
}

void NpcTool::Start() {
  const std::string folder = assetFolder.empty() ? engine::Application::dataPath() : assetFolder;
  SkeletonPath = (fs::path(engine::NormalizePath(folder)) / npcFolder).generic_string();
  // The field is both input and result: the configured file name goes in, and the path that
  // loading and saving use comes out.
  npcTablePath = TablePathFor(folder, npcTablePath);
  // A child that is not found leaves its field as it was, so a reference set beforehand survives.
  auto find = [this](engine::Ref<GameObject>& field, const char* path) {
    if (engine::Transform* t = transform()->Find(path)) field = engine::Ref<GameObject>(t->gameObject());
  };
  find(cityView, "city");
  find(neitangView, "neitang");
  find(zengliView, "zengli");
  find(cityRoot, "city/roleImg/img");
  find(neiRoot, "neitang/npc");
  find(zengRoot_left, "zengli/Left");
  find(zengRoot_right, "zengli/Right");
  // Comes last because it reads both SkeletonPath and npcTablePath.
  LoadAllNpcData();
}

void NpcTool::Update() {
  // The placement is read afresh each frame instead of being pushed by the drag. A drag step made
  // in LateUpdate therefore shows in the label one frame later.
  if (showObj && txtPos) txtPos->set_text(PosText(lhName, PlacementOf(*showObj)));
}

void NpcTool::LateUpdate() {
  const engine::Vector3 mouse = engine::Input::mousePosition();
  if (engine::Input::GetMouseButtonDown(0)) {
    dragFrom_ = mouse;
    dragging_ = true;
  }
  // Tested after the press, so a press and release within the same frame does not leave the drag
  // running.
  if (engine::Input::GetMouseButtonUp(0)) dragging_ = false;
  if (!dragging_) return;
  engine::Vector2 move{mouse.x - dragFrom_.x, mouse.y - dragFrom_.y};
  // Updated before the early return below, so that move is the change since the last frame and not
  // since the press. On the press frame it is zero and nothing moves.
  dragFrom_ = mouse;
  const float length = std::sqrt(move.x * move.x + move.y * move.y);
  // A mouse at rest has length 0, which would divide by zero below.
  if (!showObj || length <= 0) return;
  engine::Transform* t = showObj->transform();
  engine::Vector3 p = t->localPosition();
  // Dividing by the length keeps the direction alone: a mouse move of (3, 4) has length 5 and
  // shifts the portrait by (6, 8), as would a move of (30, 40).
  p.x += move.x / length * kDragStep;
  p.y += move.y / length * kDragStep;
  t->set_localPosition(p);
}

void NpcTool::OnClickNpcList() { Show(scrollView, !(scrollView && scrollView->activeSelf())); }

void NpcTool::OnSelectNpc(GameObject* item) {
  Show(scrollView, false);
  // An item destroyed in the meantime leaves lhName as it was, though the list is hidden all the
  // same.
  if (engine::IsAlive(item)) lhName = item->name();
}

void NpcTool::SwitchTo(ShowMode mode) {
  if (smode == mode) return;
  smode = mode;
  ChangeViewActive();
}

void NpcTool::OnClickSwitch2City() { SwitchTo(ShowMode::City); }
void NpcTool::OnClickSwitch2Zm() { SwitchTo(ShowMode::ZengLi); }
void NpcTool::OnClickSwitch2Neitang() { SwitchTo(ShowMode::NeiTang); }

void NpcTool::ChangeViewActive() {
  Show(cityView, smode == ShowMode::City);
  Show(neitangView, smode == ShowMode::NeiTang);
  Show(zengliView, smode == ShowMode::ZengLi);
  // showObj has to change together with the views, or a drag would move a portrait of a hidden
  // layout. A layout without a portrait leaves showObj empty, and Update and LateUpdate then do
  // nothing to it.
  switch (smode) {
    case ShowMode::City: showObj = cityObj; break;
    case ShowMode::NeiTang: showObj = neiObj; break;
    case ShowMode::ZengLi: showObj = zengRoot_left && zengRoot_left->activeSelf() ? zengObj_left : zengObj_right; break;
  }
}

void NpcTool::SwitchZengLiView() {
  GameObject* ui = nullptr;
  if (zengliView) {
    if (engine::Transform* t = zengliView->transform()->Find("UI")) ui = t->gameObject();
  }
  // Read once before the two Show calls change the flag; the later choices of portrait and "UI"
  // state depend on the old value. "UI" ends up active together with the left side.
  const bool leftShown = zengRoot_left && zengRoot_left->activeSelf();
  Show(zengRoot_left, !leftShown);
  Show(zengRoot_right, leftShown);
  showObj = leftShown ? zengObj_right : zengObj_left;
  if (ui) ui->SetActive(!leftShown);
}

void NpcTool::AlterCurrentShow(const std::string& curName) {
  if (curName.empty()) return;
  // All four or nothing: if one portrait is absent, an entry already stored under the name stays
  // untouched.
  if (!cityObj || !zengObj_left || !neiObj || !zengObj_right) {
    Log::Error("NpcTool: " + curName + " not recorded: a layout has no portrait");
    return;
  }
  NpcPlacements p;
  p[CITY_INDEX] = PlacementOf(*cityObj);
  p[ZENGLI_1_INDEX] = PlacementOf(*zengObj_left);
  p[NEITANG_INDEX] = PlacementOf(*neiObj);
  p[ZENGLI_2_INDEX] = PlacementOf(*zengObj_right);
  _npcPosDic[curName] = p;
}

void NpcTool::OnClickRecord() {
  const std::string typed = nameInput ? nameInput->text() : std::string();
  AlterCurrentShow(typed.empty() ? lhName : typed);
}

void NpcTool::SaveAllNpcData() {
  // Written whole to a temporary file and renamed over the table: a failed save keeps the old one.
  std::optional<std::string> text = npc_table::Format(_npcPosDic);
  // A table that Format cannot express fails here before the file is touched.
  if (!text || !engine::WriteAtomic(npcTablePath, *text).ok()) {
    Log::Error("保存失败!!!");
    return;
  }
  Log::Warning("保存成功!!!");
}

void NpcTool::FillList(const std::vector<std::string>& names) {
  // Loading again replaces the list instead of adding a second copy of every item.
  for (auto& item : items_)
    if (item) engine::Destroy(item.get());
  // Cleared before the template test, so without a scrollItem the list ends up empty instead of
  // holding references to destroyed items.
  items_.clear();
  if (!scrollItem) return;
  engine::Transform* parent = listGrid ? listGrid->transform() : nullptr;
  for (const std::string& name : names) {
    GameObject* item = engine::Instantiate(scrollItem.get(), parent, false);
    item->set_name(name);
    if (auto* label = item->GetComponentInChildren<engine::Text>(true)) label->set_text(name);
    if (auto* button = item->GetComponent<engine::Button>()) {
      // The item may outlive the tool when the grid lies outside the tool's object.
      engine::Ref<NpcTool> tool(this);
      engine::Ref<GameObject> self(item);
      button->onClick.AddListener([tool, self] {
        if (tool) tool->OnSelectNpc(self.get());
      });
    }
    // Switched on last, once its name, label and click handler are in place.
    item->SetActive(true);
    items_.emplace_back(item);
  }
}

void NpcTool::LoadAllNpcData() {
  const std::vector<std::string> names = TemplateNames(SkeletonPath);
  Log::Info("check filles length " + std::to_string(names.size()));
  FillList(names);
  Log::Info(npcTablePath);
  // On a first run there is no table yet; an empty one is created so that the read below finds a
  // file.
  if (!engine::FileExists(npcTablePath) && !engine::WriteAtomic(npcTablePath, std::string_view()).ok()) {
    Log::Error(kReadError);
    return;
  }
  // Placements already in memory win over the file: loading again refreshes the list but does not
  // overwrite recordings that have not been saved.
  if (!_npcPosDic.empty()) return;
  auto text = engine::ReadAllText(npcTablePath);
  if (!text.ok() || !npc_table::Parse(text.value(), _npcPosDic)) Log::Error(kReadError);
}

// The strings are the names by which scene data and buttons reach these members, so renaming a
// member must not change its string alone. OnSelectNpc needs no entry, as FillList's listeners
// call it directly.
void RegisterNpcToolTypes() {
  using engine::Reflect;
  Reflect<ShowMode>("ShowMode")
      .Value("City", ShowMode::City)
      .Value("ZengLi", ShowMode::ZengLi)
      .Value("NeiTang", ShowMode::NeiTang);
  Reflect<NpcTool>("NpcTool")
      .Base<engine::Behaviour>()
      .Field("assetFolder", &NpcTool::assetFolder)
      .Field("npcFolder", &NpcTool::npcFolder)
      .Field("npcTablePath", &NpcTool::npcTablePath)
      .Field("SkeletonPath", &NpcTool::SkeletonPath)
      .Field("scrollView", &NpcTool::scrollView)
      .Field("listGrid", &NpcTool::listGrid)
      .Field("scrollItem", &NpcTool::scrollItem)
      .Field("txtPos", &NpcTool::txtPos)
      .Field("nameInput", &NpcTool::nameInput)
      .Field("lhName", &NpcTool::lhName)
      .Field("cityView", &NpcTool::cityView)
      .Field("neitangView", &NpcTool::neitangView)
      .Field("zengliView", &NpcTool::zengliView)
      .Field("topView", &NpcTool::topView)
      .Field("cityRoot", &NpcTool::cityRoot)
      .Field("neiRoot", &NpcTool::neiRoot)
      .Field("zengRoot_left", &NpcTool::zengRoot_left)
      .Field("zengRoot_right", &NpcTool::zengRoot_right)
      .Field("cityObj", &NpcTool::cityObj)
      .Field("neiObj", &NpcTool::neiObj)
      .Field("zengObj_left", &NpcTool::zengObj_left)
      .Field("zengObj_right", &NpcTool::zengObj_right)
      .Field("showObj", &NpcTool::showObj)
      .Field("smode", &NpcTool::smode)
      .Method("OnClickNpcList", &NpcTool::OnClickNpcList)
      .Method("OnClickSwitch2City", &NpcTool::OnClickSwitch2City)
      .Method("OnClickSwitch2Zm", &NpcTool::OnClickSwitch2Zm)
      .Method("OnClickSwitch2Neitang", &NpcTool::OnClickSwitch2Neitang)
      .Method("ChangeViewActive", &NpcTool::ChangeViewActive)
      .Method("SwitchZengLiView", &NpcTool::SwitchZengLiView)
      .Method("AlterCurrentShow", &NpcTool::AlterCurrentShow)
      .Method("OnClickRecord", &NpcTool::OnClickRecord)
      .Method("SaveAllNpcData", &NpcTool::SaveAllNpcData)
      .Method("LoadAllNpcData", &NpcTool::LoadAllNpcData)
      .Method("RefreshView", &NpcTool::RefreshView)
      .Method("OnClickFocusObject", &NpcTool::OnClickFocusObject);
}
