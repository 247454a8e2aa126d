// The protected-call path, errors in both directions, calls by dotted name and script function handles.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/lua/lua_fixture.h"

namespace engine::luatest {
namespace {

using LuaState_ = LuaTest;

// The error is raised three Lua calls deep. The message holds only the position and text, with the
// argument 7 joined in, while the stack listing is kept apart in traceback().
TEST_F(LuaState_, ScriptErrorReachesNativeCodeWithMessageAndTraceback) {
  lua_->DoFile("callbacks.lua");
  LuaFunction fails = lua_->GetFunction("Callbacks.Fails");
  ASSERT_TRUE(fails.valid());
  // Taken after the handle exists, so the comparison after the catch shows that the failed call
  // removed everything it had pushed.
  const int top = lua_gettop(lua_->L());
  try {
    fails.Call(7);
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_EQ(e.message(), "callbacks.lua:5: deep failure 7");
    // every Lua frame down to the error, with file and line
    for (const char* frame : {"callbacks.lua:5: in function 'deepest'", "callbacks.lua:9: in function 'middle'",
                              "callbacks.lua:13: in function"})
      EXPECT_NE(e.traceback().find(frame), std::string::npos) << frame << "\n" << e.traceback();
  }
  EXPECT_EQ(lua_gettop(lua_->L()), top);
  fails.Release();
}

TEST_F(LuaState_, AHandleCallLeavesTheStackAsItFoundIt) {
  lua_->DoString("function Id(...) return ... end function Boom() error('boom') end");
  LuaFunction id = lua_->GetFunction("Id"), boom = lua_->GetFunction("Boom");
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* error;  // null: succeeds
  };
  // Typed results are strict: Lua would accept "5" in arithmetic, but it is refused as a double. A
  // function that returns nothing is read as having returned nil, hence "got nil".
  const Case cases[] = {
      {"number through", [&] { EXPECT_EQ(id.Call<double>(2.5), 2.5); }, nullptr},
      {"string through", [&] { EXPECT_EQ(id.Call<std::string>(std::string("s")), "s"); }, nullptr},
      {"no result wanted", [&] { id.Call(1, true); }, nullptr},
      {"a numeric string is no number", [&] { id.Call<double>(std::string("5")); },
       "bad result of a script function: got string"},
      {"no result at all", [&] { id.Call<double>(); }, "bad result of a script function: got nil"},
      {"error with a result wanted", [&] { boom.Call<double>(1.0); }, "boom"},
      {"error without", [&] { boom.Call(); }, "boom"},
  };
  // Measured once and compared after every case, failing ones included, so a value left behind is
  // reported under the name of the case that left it.
  const int top = lua_gettop(lua_->L());
  for (const Case& c : cases) {
    try {
      c.call();
      EXPECT_EQ(c.error, nullptr) << c.name << ": no error";
    } catch (const LuaError& e) {
      ASSERT_NE(c.error, nullptr) << c.name << ": " << e.message();
      EXPECT_NE(e.message().find(c.error), std::string::npos) << c.name << ": " << e.message();
    }
    EXPECT_EQ(lua_gettop(lua_->L()), top) << c.name;
  }
  id.Release();
  boom.Release();
}

TEST_F(LuaState_, CompileAndMissingFileErrors) {
  struct Case {
    const char* code;
    const char* fragment;
  };
  // The cases cover a chunk that does not compile, a string error, an error object that is not
  // text and so gets a substitute message, and a file that cannot be opened from within a script.
  for (const Case& c : {Case{"local x = ", "unexpected symbol"}, Case{"error('plain')", "plain"},
                        Case{"error({})", "(error object is a table value)"},
                        Case{"dofile('Missing/Script')", "cannot open Missing/Script"}}) {
    try {
      lua_->DoString(c.code);
      ADD_FAILURE() << c.code;
    } catch (const LuaError& e) {
      EXPECT_NE(e.message().find(c.fragment), std::string::npos) << c.code << " -> " << e.message();
    }
  }
  EXPECT_THROW(lua_->DoFile("Not/There"), LuaError);
  // None of the failures above may leave a value behind on the main stack, which is expected to be
  // completely empty.
  EXPECT_EQ(lua_gettop(lua_->L()), 0);
}

TEST_F(LuaState_, NativeExceptionCrossesLuaBackToNativeCaller) {
  // Storing the result in a local first avoids a tail call, which would replace the Lua frame
  // whose position "(string):1:" leads the message.
  lua_->DoString("function CallFail() local r = Shape.Fail('native says no') return r end");
  try {
    lua_->GetFunction("CallFail").Call();
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_EQ(e.message(), "(string):1: native says no");
  }
}

TEST_F(LuaState_, CallFunctionByDottedName) {
  lua_->DoFile("callbacks.lua");
  // Both return values come back in order: 3 and 4 give 7 and then 12.
  auto results = lua_->CallFunction("Callbacks.Sum", {3, 4});
  ASSERT_TRUE(results.has_value());
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ((*results)[0].AsNumber(), 7);
  EXPECT_EQ((*results)[1].AsNumber(), 12);

  // The lookup can fail at the last part, at the first part, on a table that is no function, or on
  // a step into a function as if it were a table. Each gives an empty result and a warning instead
  // of an exception. The log is cleared per name so that an earlier warning cannot satisfy the
  // check.
  for (const char* missing : {"Callbacks.Nope", "Nowhere.Sum", "Callbacks", "Callbacks.Sum.x", ""}) {
    log_.Clear();
    EXPECT_FALSE(lua_->CallFunction(missing, {}).has_value()) << missing;
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, std::string("Lua function not found: ") + missing)) << missing;
  }
}

// Names are remembered between calls, the functions behind them never: a replaced or removed function
// is what the next call finds, also once more names were called than are remembered.
TEST_F(LuaState_, CallFunctionSeesTheCurrentFunctionBehindARepeatedName) {
  lua_->DoString("M = {} function M.F() return 1 end");
  EXPECT_EQ((*lua_->CallFunction("M.F", {}))[0].AsNumber(), 1);
  lua_->DoString("function M.F() return 2 end");
  EXPECT_EQ((*lua_->CallFunction("M.F", {}))[0].AsNumber(), 2);
  // This replaces the whole table, not just its field, so holding on to the table M between calls
  // would return the old 2.
  lua_->DoString("M = { F = function() return 3 end }");
  EXPECT_EQ((*lua_->CallFunction("M.F", {}))[0].AsNumber(), 3);
  // A hundred distinct names push the earlier ones out of the remembered set. Each function
  // returns its own number, so a mix-up between names would show as a wrong value.
  for (int i = 0; i < 100; ++i) {
    const std::string name = "N" + std::to_string(i);
    lua_->DoString(name + " = function() return " + std::to_string(i) + " end");
    ASSERT_EQ((*lua_->CallFunction(name, {}))[0].AsNumber(), i);
  }
  // N0 and M.F were called before most of the others, so they must be resolved correctly again
  // after being displaced.
  EXPECT_EQ((*lua_->CallFunction("N0", {}))[0].AsNumber(), 0);
  EXPECT_EQ((*lua_->CallFunction("M.F", {}))[0].AsNumber(), 3);
  lua_->DoString("M = nil");
  log_.Clear();
  EXPECT_FALSE(lua_->CallFunction("M.F", {}).has_value());
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Lua function not found: M.F"));
}

TEST_F(LuaState_, TypedResultsAndBadResult) {
  // Twice turns "ab" into "abab" and shows a typed string result. Bad returns a table, which
  // cannot become an int, so the call throws.
  lua_->DoString("function Twice(s) return s .. s end function Bad() return {} end");
  EXPECT_EQ(lua_->GetFunction("Twice").Call<std::string>(std::string("ab")), "abab");
  EXPECT_THROW(lua_->GetFunction("Bad").Call<int>(), LuaError);
}

TEST_F(LuaState_, ReleasedHandleLogsAndRunsNothing) {
  lua_->DoString("calls = 0 function Count() calls = calls + 1 end");
  LuaFunction f = lua_->GetFunction("Count");
  LuaFunction copy = f;
  f.Call();
  // Releasing the copy also invalidates f. The second f.Call() then logs an error and returns
  // without throwing, which is why the counter read below is 1 and not 2.
  copy.Release();  // copies share one reference
  EXPECT_FALSE(f.valid());
  f.Call();
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "call of a released script function handle"));
  // "calls" is a number, and asking for it as a function gives an invalid handle rather than an
  // exception.
  EXPECT_EQ(lua_->GetFunction("calls").valid(), false);
  lua_getglobal(lua_->L(), "calls");
  EXPECT_EQ(lua_tonumber(lua_->L(), -1), 1);
  lua_pop(lua_->L(), 1);
  EXPECT_EQ(lua_->LiveHandleCount(), 0);
}

TEST_F(LuaState_, HandleOutlivingTheStateIsInert) {
  lua_->DoString("function F() end");
  LuaFunction f = lua_->GetFunction("F");
  // Two handles are needed because they end differently after the close: f by an explicit Release,
  // g by being overwritten.
  LuaFunction g = lua_->GetFunction("F");
  lua_->Close();
  EXPECT_FALSE(f.valid());
  f.Call();  // nothing to run, nothing to crash
  f.Release();
  g = LuaFunction();  // destruction after close
  // Calling a handle whose state has closed is silent, unlike calling a released one. Using the
  // state itself after Close() does throw.
  EXPECT_FALSE(log_.Contains(LogLevel::Error, "call of a released script function handle"));
  EXPECT_THROW(lua_->DoString("x = 1"), LuaError);
  EXPECT_THROW(lua_->GetFunction("F"), LuaError);
}

// A handle must not depend on the coroutine it was created in, because that coroutine's own stack
// disappears once it is collected. The stored function still has to answer 42 afterwards.
TEST_F(LuaState_, HandleMadeInsideACoroutineOutlivesIt) {
  lua_->DoFile("callbacks.lua");
  lua_->GetFunction("Callbacks.MakeInCoroutine").Call();
  lua_->Collect();  // the coroutine and its stack are gone
  lua_->DoString("collectgarbage()");
  lua_->DoString("assert(Native.CallStored(1) == 42)");
  lua_->DoString("Native.ReleaseStored()");
}

TEST_F(LuaState_, CallbackReleasingItsOwnHandleWhileRunning) {
  lua_->DoFile("callbacks.lua");
  lua_->GetFunction("Callbacks.SelfReleasing").Call();
  // The stored function drops its own handle during this call and must still finish and return 10.
  // The next call finds the handle released, so the int result falls back to 0.
  lua_->DoString("assert(Native.CallStored(5) == 10)");
  lua_->DoString("assert(Native.CallStored(5) == 0)");  // released: logged, nothing ran
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "call of a released script function handle"));
}

TEST_F(LuaState_, ErrorInsideCallbackCalledFromNativeInsideLua) {
  lua_->DoFile("callbacks.lua");
  // The error passes from a script function through native CallWith into the outer pcall, and must
  // keep its original position and text. The final true makes find() search for plain text, so the
  // dot is not read as a pattern.
  lua_->DoString(
      "ok, err = pcall(Native.CallWith, Callbacks.Fails, 'x')\n"
      "assert(not ok)\n"
      "assert(err:find('callbacks.lua:5: deep failure x', 1, true), err)");
}

TEST_F(LuaState_, DebugLogsToTheEngineLog) {
  // Arguments that are not strings are logged as text: the number as "12" and nil as "nil".
  lua_->DoString("Debug.Log('info text') Debug.LogWarning(12) Debug.LogError(nil)");
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "info text"));
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "12"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "nil"));
}

TEST_F(LuaState_, TaskErrorReportsItsOwnTraceback) {
  // After Yield() the task is resumed by EngineLoop.Update, so its error arises in the resume and
  // not in StartCoroutine. It is logged once and does not escape from DoString. The "@" marks the
  // chunk name as a file name, which gives the "task_chunk.lua:3:" prefix.
  lua_->DoString(
      "StartCoroutine(function()\n"
      "  Yield()\n"
      "  error('task broke')\n"
      "end)\n"
      "EngineLoop.Update(0.1, 0.1)",
      "@task_chunk.lua");
  auto errors = log_.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("task_chunk.lua:3: task broke"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
}

TEST_F(LuaState_, ObjectDestroyedWhileLuaHoldsIt) {
  Probe* p = MakeProbe("held");
  // The global "kept" holds the probe without owning it, so the fixture can destroy the object
  // while the script still refers to it.
  lua_->DoString(
      "function Keep(p) kept = p end function Use() kept:Hit() end function Alive() return IsAlive(kept) end");
  lua_->GetFunction("Keep").Call(p);
  lua_->GetFunction("Use").Call();
  EXPECT_EQ(p->hits, 1);
  // From here p dangles. The script side must notice this by itself: IsAlive gives false, and a
  // method call raises an error that names the class.
  Kill(p);
  EXPECT_FALSE(lua_->GetFunction("Alive").Call<bool>());
  try {
    lua_->GetFunction("Use").Call();
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_NE(e.message().find("attempt to use a destroyed Probe"), std::string::npos) << e.message();
  }
  // a new object at a reused address is not mistaken for the old one
  Probe* q = MakeProbe("fresh");
  lua_->GetFunction("Keep").Call(q);
  lua_->GetFunction("Use").Call();
  // The fresh probe starts at zero hits, so exactly 1 shows that the call reached the new object.
  EXPECT_EQ(q->hits, 1);
}

}  // namespace
}  // namespace engine::luatest
