/*
 * Builds detached object trees from template JSON, and fills a scene by building each root of a
 * scene file the same way and then cloning it. A tree takes two passes: the first creates objects
 * and components and sets fields without scene references, the second sets the remaining fields,
 * when the paths they name can be found. Problems travel as TemplateError, gain the node path on
 * the way up, and end in BuildTemplate as an error string with a null result.
 */
#include "engine/assets/template.h"

#include "engine/assets/asset_ref.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/resources.h"
#include "engine/assets/template_values.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/file_util.h"
#include "engine/io/json_limits.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

// The result refers into node or to fallback, which may be a temporary, so callers copy it or use
// it up within the same expression.
const std::string& Str(const Json& node, const char* key, const std::string& fallback) {
  if (!node.contains(key)) return fallback;
  if (!node[key].is_string()) throw TemplateError(std::string("\"") + key + "\" is not a string");
  return node[key].get_ref<const std::string&>();
}

class TreeBuilder {
 public:
  explicit TreeBuilder(AssetBundle* bundle) : bundle_(bundle) {
    ctx_.bundle = bundle;
    // The lambda captures this, so the builder has to stay at the address where it was
    // constructed.
    ctx_.findObject = [this](const Json& ref, const TypeInfo* declared) { return FindObject(ref, declared); };
  }

  std::shared_ptr<GameObject> Build(const Json& root) {
    // A nested root would be cloned without ever setting root_, which both the second pass and the
    // return value depend on.
    if (root.is_object() && root.contains("template"))
      throw TemplateError("a template root cannot itself be a nested template");
    Node(root, nullptr, "");
    for (auto& p : pending_) {
      try {
        SetFields(p.self, *p.type, p.fields, ctx_, FieldPass::SceneRefs);
      } catch (const TemplateError& e) {
        throw TemplateError(p.where + ": " + e.what());
      }
    }
    return std::move(root_);
  }

 private:
  // Fields waiting for the second pass. self is a bare pointer into the tree under construction,
  // so an entry is good only within one Build call.
  struct Pending {
    void* self;
    const TypeInfo* type;
    Json fields;
    std::string where;
  };

  // Creates one node and then its subtree, depth first. A null parent marks the root, the one
  // object held through root_. path is the parent's path and serves error messages only: child
  // "Title" of root "Panel" is reported as "Panel/Title".
  GameObject* Node(const Json& node, Transform* parent, const std::string& path) {
    if (!node.is_object()) throw TemplateError("node " + path + " is not an object");
    const bool nested = node.contains("template");
    GameObject* go = nested ? CloneNested(node, parent, path) : nullptr;
    const std::string name = Str(node, "name", go ? go->name() : std::string("GameObject"));
    const std::string where = path.empty() ? name : path + "/" + name;
    if (!go && !parent) {
      root_ = GameObject::CreateTemplate(name);
      go = root_.get();
    } else if (!go) {
      go = GameObject::Create(name, parent);
    }
    go->set_name(name);
    // Children are built outside this try, so an error from a deep node gets its path once and not
    // again at each ancestor.
    try {
      Header(go, node);
      if (node.contains("components")) Components(go, node["components"], nested, where);
    } catch (const TemplateError& e) {
      throw TemplateError(where + ": " + e.what());
    }
    if (node.contains("children")) {
      if (!node["children"].is_array()) throw TemplateError(where + ": \"children\" is not a list");
      // Children follow the components because a component entry may replace this object's
      // transform, and they must attach to the final one.
      for (const auto& child : node["children"]) Node(child, go->transform(), where);
    }
    return go;
  }

  GameObject* CloneNested(const Json& node, Transform* parent, const std::string& path) {
    std::string error;
    auto obj = ResolveAssetRef(node["template"], GameObjectTemplate::kTypeName, bundle_, error);
    auto* src = dynamic_cast<GameObject*>(obj.get());
    if (!src) throw TemplateError("node below " + (path.empty() ? std::string("root") : path) + ": " + error);
    GameObject* go = Instantiate(src, parent);
    if (!go) throw TemplateError("nested template " + JsonExcerpt(node["template"]) + " could not be cloned");
    // Gives the clone its source's name, which Node then uses as the default when the node has no
    // "name" of its own.
    go->set_name(src->name());
    return go;
  }

  // Absent keys keep the object's present values, so a nested clone inherits tag, layer and active
  // state from its template. Layer 31 is accepted, 32 throws.
  static void Header(GameObject* go, const Json& node) {
    go->set_tag(Str(node, "tag", go->tag()));
    if (node.contains("layer")) {
      const Json& l = node["layer"];
      if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 31)
        throw TemplateError("\"layer\" must be a number from 0 to 31");
      go->set_layer(l.get<int>());
    }
    if (node.contains("active")) {
      if (!node["active"].is_boolean()) throw TemplateError("\"active\" is not true or false");
      go->SetActive(node["active"].get<bool>());
    }
  }

  void Components(GameObject* go, const Json& list, bool patch, const std::string& where) {
    if (!list.is_array()) throw TemplateError("\"components\" is not a list");
    for (const auto& entry : list) {
      const std::string type_name = entry.is_object() ? Str(entry, "type", "") : "";
      const TypeInfo* t = type_name.empty() ? nullptr : TypeRegistry::FindAny(type_name);
      if (!t || !t->registered() || !t->IsA(TypeRegistry::Of<Component>()))
        throw TemplateError("unknown component type \"" + type_name + "\"");
      Component* c = Place(go, *t, patch);
      if (!c) throw TemplateError("component " + type_name + " could not be added");
      if (!entry.contains("fields")) continue;
      // Fields are looked up on the component's actual type, which can be more derived than the
      // entry's: a plain Transform entry may be served by a Transform subclass. The typeid
      // comparison makes sure the registry entry describes exactly that class.
      const TypeInfo* rt = TypeRegistry::OfObject(*c);
      if (!rt || TypeRegistry::Find(std::type_index(typeid(*c))) != rt)
        throw TemplateError("component " + type_name + " has no registered fields");
      // Casting to void* yields the address of the most derived object, the one that matches rt
      // even when Component is not its first base.
      void* self = dynamic_cast<void*>(c);
      SetFields(self, *rt, entry["fields"], ctx_, FieldPass::Plain);
      // Queued whether or not a scene reference is present; the second pass skips the fields
      // already set here.
      pending_.push_back({self, rt, entry["fields"], where + ": component " + type_name});
    }
  }

  // The object's own transform serves a Transform entry; a Transform subclass replaces it.
  static Component* Place(GameObject* go, const TypeInfo& t, bool patch) {
    const TypeInfo* current = TypeRegistry::OfObject(*go->transform());
    if (t.IsA(TypeRegistry::Of<Transform>()) && current && current->IsA(&t)) return go->transform();
    // Patching reuses a component the clone already has, while a fresh node gets a new one for
    // each entry, even for repeated types.
    if (patch)
      if (Component* c = go->GetComponent(t.fullName)) return c;
    return go->AddComponent(t);
  }

  // Resolves a path from the template root, where an empty path means the root itself. An explicit
  // "component" wins, then the field's declared component type, and failing both the GameObject is
  // returned. So {"$object": "Child"} in a field declared as Demo.Door yields the Demo.Door on
  // Child. The caller must have checked that "$object" exists, since operator[] on const JSON
  // cannot add it.
  Object* FindObject(const Json& ref, const TypeInfo* declared) {
    if (!ref["$object"].is_string()) throw TemplateError("scene reference " + JsonExcerpt(ref) + " has no path");
    const std::string& path = ref["$object"].get_ref<const std::string&>();
    Transform* tr = path.empty() ? root_->transform() : root_->transform()->Find(path);
    if (!tr) throw TemplateError("no object at \"" + path + "\" in the template");
    GameObject* go = tr->gameObject();
    std::string want =
        ref.contains("component") && ref["component"].is_string() ? ref["component"].get<std::string>() : "";
    if (want.empty() && declared && declared->registered() && declared->IsA(TypeRegistry::Of<Component>()))
      want = declared->fullName;
    if (want.empty()) return go;
    Component* c = go->GetComponent(want);
    if (!c) throw TemplateError("object \"" + path + "\" has no component " + want);
    return c;
  }

  AssetBundle* bundle_;
  std::shared_ptr<GameObject> root_;
  std::vector<Pending> pending_;
  TemplateValueContext ctx_;
};

}  // namespace

std::shared_ptr<GameObject> BuildTemplate(const std::string& json, AssetBundle* bundle, std::string& error) {
  RegisterAssetTypes();
  bool tooDeep = false;
  Json doc = ParseJsonLimited<Json>(json, tooDeep);
  if (doc.is_discarded()) {
    error = tooDeep ? JsonTooDeepMessage() : "not valid JSON";
    return nullptr;
  }
  try {
    return TreeBuilder(bundle).Build(doc);
  } catch (const std::exception& e) {  // the partial tree went with the builder
    error = e.what();
    return nullptr;
  }
}

std::shared_ptr<Object> DecodeTemplate(const std::string& name, const Bytes& bytes, AssetBundle* bundle,
                                       std::string& error) {
  auto root = BuildTemplate(std::string(bytes.begin(), bytes.end()), bundle, error);
  if (!root) error = "template \"" + name + "\": " + error;
  return root;
}

bool SceneFile::Instantiate(const std::string& path, std::string& error) {
  auto text = ReadAllText(path);
  if (!text) return (error = "scene " + path + ": " + text.error()), false;
  bool tooDeep = false;
  Json doc = ParseJsonLimited<Json>(text.value(), tooDeep);
  if (tooDeep) return (error = "scene " + path + ": " + JsonTooDeepMessage()), false;
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("roots") || !doc["roots"].is_array())
    return (error = "scene " + path + ": not a JSON object with a \"roots\" list"), false;
  // Every root is built before the first is cloned, so a bad third root leaves the scene without
  // the first two.
  std::vector<std::shared_ptr<GameObject>> roots;
  for (const auto& r : doc["roots"]) {
    // BuildTemplate takes text, so each root is written out again and parsed on its own, with no
    // bundle for its references.
    auto root = BuildTemplate(r.dump(), nullptr, error);
    if (!root) return (error = "scene " + path + ": " + error), false;
    roots.push_back(std::move(root));
  }
  for (const auto& r : roots)
    if (GameObject* go = engine::Instantiate(r.get())) go->set_name(r->name());
  return true;
}

void SceneFile::UseResourcesAsSceneProvider() {
  SceneManager::SetSceneProvider([](const std::string& name) -> SceneManager::Builder {
    // Folders are read at each lookup, so later changes to the search paths count. The first
    // folder with the file wins, and an empty builder reports that none has it.
    for (const auto& folder : Resources::searchPaths()) {
      std::string path = folder + "/" + name + ".scene.json";
      if (!FileExists(path)) continue;
      // The path is captured by value because the builder runs after this lookup has returned.
      return [path](Scene&) {
        std::string error;
        if (!SceneFile::Instantiate(path, error)) Log::Error(error);
      };
    }
    return {};
  });
}

}  // namespace engine
