// LuaClass<T> and LuaEnum: the binding builder. One short chain per class registers it as a global table
// named by its class name:
//
//   LuaClass<Sprite>(lua, "Sprite")
//       .Base<Object>()                                   // register bases first
//       .Ctor<Sprite(), Sprite(std::string)>()            // shared classes: Sprite.New(...)
//       .Method<&Sprite::SetRect>("SetRect")              // obj:SetRect(...)
//       .Method<&A, &B>("Rotate")                         // overloads, chosen by count and Lua types
//       .Static<&Sprite::Find>("Find")                    // Sprite.Find(...)
//       .Property<&Sprite::pivot, &Sprite::set_pivot>("pivot")
//       .StaticProperty<&GetCount>("count");              // read-only without a setter
//
// Operations are member functions, or free functions whose first parameter (T&, const T&, T*) is the
// instance. Each operation is one C function; no std::function on the call path. A derived class gets a
// copy of its base's operations and properties when Base<> runs, so lookups never walk a chain (members
// added to a base later do not reach classes derived before). Engine objects (derived from Object) have
// one userdata per object (== and table keys work), read as nil once destroyed, and an operation on a
// stale userdata raises "attempt to use a destroyed <Class>"; one passed as std::shared_ptr (an asset) is
// also kept alive by its userdata. Other classes are shared through std::shared_ptr. A call that fits no
// overload raises "invalid arguments to 'Class.Op' (...)". Registering a class again reopens it and adds
// members. Main thread only.
#pragma once
#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "engine/lua/lua_api_names.h"
#include "engine/lua/lua_context.h"
#include "engine/lua/lua_state.h"
#include "engine/lua/lua_types.h"

namespace engine {
namespace detail {

template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Ret = R;
  using Class = void;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Ret = R;
  using Class = C;
  using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

template <class Tuple>
struct DropFirst {
  using type = std::tuple<>;
};
template <class H, class... Rest>
struct DropFirst<std::tuple<H, Rest...>> {
  using type = std::tuple<Rest...>;
};

template <class P>
using Bare = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;

// The instance type: the registered class T when the declared one is T or a base of it, so a base's
// member can be bound on a derived class whose base is not registered.
template <class T, class Declared>
using SelfType = std::conditional_t<std::is_base_of_v<Declared, T>, T, Declared>;

// The instance at index 1. `c` may be null (an operation that needs no context for its arguments and
// result does not read it): only a derived class or a wrong instance needs it then.
template <class S>
S* SelfAt(LuaContext* c, lua_State* L) {
  const int cls = ClassIdOf<S>();
  void* p;
  if (UdHeader* h = ExactUd(L, 1, cls, ClassKeyOf<S>())) {
    // The exact class: how it is held is known here, without its record.
    if constexpr (kIsLuaObject<S>) {
      auto* u = reinterpret_cast<ObjectUd*>(h);
      p = u->link ? u->link->object : nullptr;
    } else {
      p = reinterpret_cast<SharedUd*>(h)->ptr;
    }
  } else {
    if (!c) c = UpContext(L);
    h = ToUd(c, L, 1);
    if (!h || !c->Class(h->class_id)->IsA(cls)) ThrowExpected(c, L, 1, ClassName(c, cls));
    p = UdPointer(c, h, cls);
  }
  if (!p) ThrowDestroyed(c ? c : UpContext(L), L, 1);
  return CastBound<S>(p);
}

// Types whose conversions never read the context: an operation made of them alone does not fetch it.
template <class P>
inline constexpr bool kContextFree = [] {
  using D = std::remove_cv_t<std::remove_reference_t<P>>;
  return std::is_void_v<D> || std::is_arithmetic_v<D> || std::is_enum_v<D> || std::is_same_v<D, std::string> ||
         std::is_same_v<D, std::string_view> || std::is_same_v<D, const char*>;
}();
template <class Tuple>
struct ContextFreeParams;
template <class... A>
struct ContextFreeParams<std::tuple<A...>> {
  static constexpr bool value = (kContextFree<A> && ...);
};

template <class P>
decltype(auto) ArgAt(LuaContext* c, lua_State* L, int idx) {
  return LuaTypeOf<P>::Get(c, L, idx);
}

template <class R, class Call>
int CallAndPush(LuaContext* c, lua_State* L, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else {
    decltype(auto) r = call();
    LuaTypeOf<R>::Push(c, L, r);
    return 1;
  }
}

// One bound operation: member function, free function taking the instance first, or static function.
template <auto F, bool kMethod, class T>
struct Op {
  using Tr = FnTraits<decltype(F)>;
  static constexpr bool kMember = !std::is_void_v<typename Tr::Class>;
  static_assert(kMember || !kMethod || std::tuple_size_v<typename Tr::Args> > 0,
                "a free function bound as a method takes the instance first");
  using Params =
      std::conditional_t<kMember || !kMethod, typename Tr::Args, typename DropFirst<typename Tr::Args>::type>;
  static constexpr size_t kArity = std::tuple_size_v<Params>;
  static constexpr bool kNoContext = ContextFreeParams<Params>::value && kContextFree<typename Tr::Ret>;

  static int Score(LuaContext* c, lua_State* L, int base, int n) {
    if (n != static_cast<int>(kArity)) return -1;
    return ScoreAll(c, L, base, std::make_index_sequence<kArity>{});
  }
  template <size_t... I>
  static int ScoreAll(LuaContext* c, lua_State* L, int base, std::index_sequence<I...>) {
    int total = 0;
    bool ok = true;
    ((ok = ok && Add(total, LuaTypeOf<std::tuple_element_t<I, Params>>::Match(c, L, base + static_cast<int>(I)))), ...);
    (void)c, (void)L, (void)base;
    return ok ? total : -1;
  }
  static bool Add(int& total, int s) {
    total += s;
    return s > 0;
  }

  // Whether the call fits at all (Score > 0) without ranking it: a number is a number for a floating
  // parameter, whole or not.
  static bool Fits(LuaContext* c, lua_State* L, int base, int n) {
    if (n != static_cast<int>(kArity)) return false;
    return FitsAll(c, L, base, std::make_index_sequence<kArity>{});
  }
  template <size_t... I>
  static bool FitsAll(LuaContext* c, lua_State* L, int base, std::index_sequence<I...>) {
    (void)c, (void)L, (void)base;
    return (FitsOne<std::tuple_element_t<I, Params>>(c, L, base + static_cast<int>(I)) && ...);
  }
  template <class P>
  static bool FitsOne(LuaContext* c, lua_State* L, int idx) {
    if constexpr (std::is_floating_point_v<std::remove_cv_t<std::remove_reference_t<P>>>)
      return lua_type(L, idx) == LUA_TNUMBER;
    else
      return LuaTypeOf<P>::Match(c, L, idx) > 0;
  }

  static int Invoke(LuaContext* c, lua_State* L, int base) {
    return InvokeAll(c, L, base, std::make_index_sequence<kArity>{});
  }
  template <size_t... I>
  static int InvokeAll(LuaContext* c, lua_State* L, int base, std::index_sequence<I...>) {
    using R = typename Tr::Ret;
    (void)base;
    if constexpr (kMember) {
      using S = SelfType<T, typename Tr::Class>;
      S* self = SelfAt<S>(c, L);
      return CallAndPush<R>(c, L, [&]() -> decltype(auto) {
        return (self->*F)(ArgAt<std::tuple_element_t<I, Params>>(c, L, base + static_cast<int>(I))...);
      });
    } else if constexpr (kMethod) {
      using First = std::tuple_element_t<0, typename Tr::Args>;
      using S = SelfType<T, Bare<First>>;
      S* self = SelfAt<S>(c, L);
      return CallAndPush<R>(c, L, [&]() -> decltype(auto) {
        if constexpr (std::is_pointer_v<First>)
          return F(self, ArgAt<std::tuple_element_t<I, Params>>(c, L, base + static_cast<int>(I))...);
        else
          return F(*self, ArgAt<std::tuple_element_t<I, Params>>(c, L, base + static_cast<int>(I))...);
      });
    } else {
      return CallAndPush<R>(c, L, [&]() -> decltype(auto) {
        return F(ArgAt<std::tuple_element_t<I, Params>>(c, L, base + static_cast<int>(I))...);
      });
    }
  }
};

// Raises "invalid arguments to 'Class.Op' (...)" (or the self error when the instance is the problem).
[[noreturn]] void ThrowInvalidArgs(LuaContext* c, lua_State* L, int base, int self_class);
// Pushes the message of the exception being handled; call only inside a catch block.
void PushCaught(lua_State* L);
// Raises the pushed message with the calling script's position; call once the C++ frames are gone.
int RaisePending(lua_State* L);
// Runs a hand-written operation under the same guard.
int RunGuarded(lua_State* L, int (*impl)(LuaContext*, lua_State*));

// `c` is null when no overload's conversions need it (fetched for an error then).
template <bool kMethod, class T, auto... Fs>
int DispatchImpl(LuaContext* c, lua_State* L) {
  const int base = kMethod ? 2 : 1;
  const int n = lua_gettop(L) - base + 1;
  if constexpr (sizeof...(Fs) == 1) {
    // One overload: no scoring table, the check and the call inline into this function.
    if (!(Op<Fs, kMethod, T>::Fits(c, L, base, n) && ...))
      ThrowInvalidArgs(c ? c : UpContext(L), L, base, kMethod ? ClassIdOf<T>() : -1);
    return (Op<Fs, kMethod, T>::Invoke(c, L, base), ...);
  } else {
    using ScoreFn = int (*)(LuaContext*, lua_State*, int, int);
    using InvokeFn = int (*)(LuaContext*, lua_State*, int);
    static constexpr ScoreFn kScores[] = {&Op<Fs, kMethod, T>::Score...};
    static constexpr InvokeFn kInvokes[] = {&Op<Fs, kMethod, T>::Invoke...};
    int best = -1, best_score = -1;
    for (size_t i = 0; i < sizeof...(Fs); ++i) {
      int s = kScores[i](c, L, base, n);
      if (s > best_score) best_score = s, best = static_cast<int>(i);
    }
    if (best < 0) ThrowInvalidArgs(c ? c : UpContext(L), L, base, kMethod ? ClassIdOf<T>() : -1);
    return kInvokes[best](c, L, base);
  }
}

// C++ exceptions become a Lua error once the C++ frames are gone. The guard sits in each operation's own
// C function so the success path makes no indirect call.
template <bool kMethod, class T, auto... Fs>
int Dispatch(lua_State* L) {
  try {
    constexpr bool kNoContext = (Op<Fs, kMethod, T>::kNoContext && ...);
    return DispatchImpl<kMethod, T, Fs...>(kNoContext ? nullptr : UpContext(L), L);
  } catch (const std::exception&) {
    PushCaught(L);
  }
  return RaisePending(L);
}

// Property accessors. G: data member, member getter, free getter taking the instance; S: data member,
// member setter, free setter taking the instance and the value.
template <class T, auto G>
int GetProperty(LuaContext* c, lua_State* L) {
  using GT = decltype(G);
  if constexpr (std::is_member_object_pointer_v<GT>) {
    return CallAndPush<decltype(std::declval<T&>().*G)>(c, L, [&]() -> decltype(auto) { return SelfAt<T>(c, L)->*G; });
  } else {
    return Op<G, true, T>::Invoke(c, L, 2);
  }
}

template <class T, auto S, bool = std::is_member_object_pointer_v<decltype(S)>>
struct SetterValue {
  using type = std::remove_reference_t<decltype(std::declval<T&>().*S)>;
};
template <class T, auto S>
struct SetterValue<T, S, false> {
  using type = std::tuple_element_t<0, typename Op<S, true, T>::Params>;
};

template <class T, auto S>
int SetProperty(LuaContext* c, lua_State* L) {
  using ST = decltype(S);
  using V = typename SetterValue<T, S>::type;
  if (!LuaTypeOf<V>::Match(c, L, 3)) ThrowExpected(c, L, 3, "a value of the property's type");
  if constexpr (std::is_member_object_pointer_v<ST>) {
    T* self = SelfAt<T>(c, L);
    self->*S = ArgAt<V>(c, L, 3);
  } else {
    Op<S, true, T>::Invoke(c, L, 3);
  }
  return 0;
}

template <auto G>
int GetStatic(LuaContext* c, lua_State* L) {
  if constexpr (std::is_pointer_v<decltype(G)> && !std::is_function_v<std::remove_pointer_t<decltype(G)>>) {
    LuaTypeOf<decltype(*G)>::Push(c, L, *G);
    return 1;
  } else {
    return CallAndPush<typename FnTraits<decltype(G)>::Ret>(c, L, [&]() -> decltype(auto) { return G(); });
  }
}

template <auto S>
int SetStatic(LuaContext* c, lua_State* L) {
  if constexpr (std::is_pointer_v<decltype(S)> && !std::is_function_v<std::remove_pointer_t<decltype(S)>>) {
    using V = std::remove_reference_t<decltype(*S)>;
    if (!LuaTypeOf<V>::Match(c, L, 3)) ThrowExpected(c, L, 3, "a value of the property's type");
    *S = ArgAt<V>(c, L, 3);
  } else {
    using V = std::tuple_element_t<0, typename FnTraits<decltype(S)>::Args>;
    if (!LuaTypeOf<V>::Match(c, L, 3)) ThrowExpected(c, L, 3, "a value of the property's type");
    S(ArgAt<V>(c, L, 3));
  }
  return 0;
}

template <class T, class Sig>
struct Construct;
template <class T, class... A>
struct Construct<T, T(A...)> {
  static std::shared_ptr<T> Make(A... a) { return std::make_shared<T>(std::forward<A>(a)...); }
};

LuaClassInfo* OpenClass(LuaContext* c, int id, const char* name, bool object_kind, std::type_index type);
void InheritFrom(LuaContext* c, LuaClassInfo* derived, LuaClassInfo* base, LuaUpcast upcast);
// Sets class_table[name] = closure(f) with upvalues: context, "Class.name".
void AddFunction(LuaContext* c, LuaClassInfo* info, const char* name, lua_CFunction f);
void AddAccessor(LuaContext* c, LuaClassInfo* info, const char* name, LuaAccessor get, LuaAccessor set, bool is_static);

// The reference's record of registrations (no effect on calls). A function named "New" is a constructor.
void DocFunction(LuaClassInfo* info, const char* name, LuaFunctionKind kind, std::vector<LuaSignatureDoc> overloads);
void DocRaw(LuaClassInfo* info, const char* name, const char* signature);
void DocProperty(LuaClassInfo* info, const char* name, LuaTypeNamer type, bool writable, bool is_static);

template <auto F, bool kMethod, class T>
LuaSignatureDoc SignatureOf() {
  using O = Op<F, kMethod, T>;
  return {DocParams<typename O::Params>::Get(), DocResult<typename O::Tr::Ret>()};
}

template <class T, auto G>
LuaTypeNamer PropertyType() {
  if constexpr (std::is_member_object_pointer_v<decltype(G)>)
    return &LuaDocName<decltype(std::declval<T&>().*G)>;
  else
    return DocResult<typename Op<G, true, T>::Tr::Ret>();
}

template <auto G>
LuaTypeNamer StaticPropertyType() {
  if constexpr (std::is_pointer_v<decltype(G)> && !std::is_function_v<std::remove_pointer_t<decltype(G)>>)
    return &LuaDocName<decltype(*G)>;
  else
    return DocResult<typename FnTraits<decltype(G)>::Ret>();
}

template <class T>
bool IsInstance(const Object* o) {
  return dynamic_cast<const T*>(o) != nullptr;
}

template <class D, class B>
void* Upcast(void* p) {
  return static_cast<B*>(static_cast<D*>(p));
}

}  // namespace detail

template <class T>
class LuaClass {
 public:
  LuaClass(LuaState& lua, const char* name)
      : c_(&lua.context()),
        info_(
            detail::OpenClass(c_, detail::ClassIdOf<T>(), name, detail::kIsLuaObject<T>, std::type_index(typeid(T)))) {
    if constexpr (detail::kIsLuaObject<T>) info_->is_instance = &detail::IsInstance<T>;
  }

  template <class B>
  LuaClass& Base() {
    static_assert(std::is_base_of_v<B, T>);
    detail::LuaClassInfo* b = c_->Class(detail::ClassIdOf<B>());
    if (!b) throw std::logic_error("register the base of " + info_->name + " first");
    detail::InheritFrom(c_, info_, b, &detail::Upcast<T, B>);
    return *this;
  }
  template <auto... Fs>
  LuaClass& Method(const char* name) {
    return Add<true, Fs...>(name, detail::LuaFunctionKind::kMethod);
  }
  template <auto... Fs>
  LuaClass& Static(const char* name) {
    return Add<false, Fs...>(name, detail::LuaFunctionKind::kStatic);
  }
  // Constructors as T.New(...) making a std::shared_ptr<T>; each Sig is a signature like T(int, std::string).
  // Scene objects are made by their factory instead (bind it with Static).
  template <class... Sigs>
  LuaClass& Ctor() {
    return Add<false, &detail::Construct<T, Sigs>::Make...>("New", detail::LuaFunctionKind::kConstructor);
  }
  template <auto G, auto S = nullptr>
  LuaClass& Property(const char* name) {
    detail::LuaAccessor set = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(S)>) set = &detail::SetProperty<T, S>;
    detail::AddAccessor(c_, info_, name, &detail::GetProperty<T, G>, set, false);
    detail::DocProperty(info_, name, detail::PropertyType<T, G>(), set != nullptr, false);
    return *this;
  }
  template <auto G, auto S = nullptr>
  LuaClass& StaticProperty(const char* name) {
    detail::LuaAccessor set = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(S)>) set = &detail::SetStatic<S>;
    detail::AddAccessor(c_, info_, name, &detail::GetStatic<G>, set, true);
    detail::DocProperty(info_, name, detail::StaticPropertyType<G>(), set != nullptr, true);
    return *this;
  }
  // A hand-written operation; upvalue 1 is the context, upvalue 2 the name "Class.name". `signature` is
  // the call as scripts write it, for the API reference ("obj:AddClick(GameObject, function, ...)").
  LuaClass& Raw(const char* name, lua_CFunction f, const char* signature = nullptr) {
    detail::AddFunction(c_, info_, name, f);
    detail::DocRaw(info_, name, signature);
    return *this;
  }

 private:
  template <bool kMethod, auto... Fs>
  LuaClass& Add(const char* name, detail::LuaFunctionKind kind) {
    detail::AddFunction(c_, info_, name, &detail::Dispatch<kMethod, T, Fs...>);
    detail::DocFunction(info_, name, kind, {detail::SignatureOf<Fs, kMethod, T>()...});
    return *this;
  }

  detail::LuaContext* c_;
  detail::LuaClassInfo* info_;
};

// An enumeration as a global table of integers: LuaEnum(lua, "Space").Value("World", 0).Value("Self", 1).
class LuaEnum {
 public:
  LuaEnum(LuaState& lua, const char* name);
  template <class E>
  LuaEnum& Value(const char* name, E v) {
    return Set(name, static_cast<double>(static_cast<long long>(v)));
  }

 private:
  LuaEnum& Set(const char* name, double v);
  lua_State* L_;
  int ref_;
  detail::LuaEnumDoc* doc_;
};

}  // namespace engine
