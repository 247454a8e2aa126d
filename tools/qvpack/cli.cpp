#include "tools/qvpack/cli.h"

#include <CLI/CLI.hpp>

#include "tools/qvpack/build.h"
#include "tools/qvpack/keygen.h"
#include "tools/qvpack/list.h"
#include "tools/qvpack/package.h"
#include "tools/qvpack/serve.h"
#include "tools/qvpack/update.h"

namespace qvpack {

namespace {

constexpr int kFailed = 1;
constexpr int kBadOptions = 2;

std::string EightCharacters(const std::string& key) {
  return key.size() == 8 ? "" : "the content key must have 8 characters (the client's AppConst.password)";
}

struct Args {
  BuildOptions build;
  bool noEngineLib = false;
  int64_t packageVersion = 0;
  std::string gameVersion, buildVersion;
  PackageOptions package;
  UpdateOptions update;
  std::string bundle, key = DefaultContentKey();
  std::string serveDir, host = "127.0.0.1";
  std::string keyOut;
  int port = 8080;
};

void AddVersionOptions(CLI::App* cmd, Args& a, bool withBuild) {
  cmd->add_option("--package-version", a.packageVersion, "Package version, field 0 of version.txt");
  cmd->add_option("--game-version", a.gameVersion, "Game version: field 1 of version.txt, the server folder name");
  if (withBuild) cmd->add_option("--build-version", a.buildVersion, "Build identifier written to buildversion.txt");
}

void DefineBuild(CLI::App& app, Args& a) {
  auto* cmd = app.add_subcommand("build", "Build bundles, the manifest, scrambled Lua bundles and control files");
  cmd->footer(
      "SRC layout (docs/packaging.md): version.json, bundles/<name>/ (bundle.json, assets by extension),\n"
      "lua/ (scripts by module path), zzq_res/ (loose pictures). OUT is replaced only when it is empty\n"
      "or an earlier build; nothing is written when a source is bad.");
  cmd->add_option("SRC", a.build.src, "Source folder")->required();
  cmd->add_option("OUT", a.build.out, "Output folder: the package root")->required();
  cmd->add_option("--key", a.key, "Content key that scrambles the Lua bundles")
      ->check(EightCharacters)
      ->capture_default_str();
  cmd->add_option("--engine-lib", a.build.engineLib, "The engine's Lua library folder (into lua/lua_engine)")
      ->capture_default_str();
  cmd->add_flag("--no-engine-lib", a.noEngineLib, "Leave the engine's Lua library out");
  AddVersionOptions(cmd, a, true);
}

void DefinePackage(CLI::App& app, Args& a) {
  auto* cmd = app.add_subcommand("package", "Lay a build out as an application folder or a simulated Android package");
  cmd->footer(
      "Desktop: OUT/StreamingAssets/ (the build) and OUT/Resources/.\n"
      "Android: OUT/<apk> holding the build under assets/ (read as jar:file://OUT/<apk>!/assets/...)\n"
      "and OUT/Resources/; run it with qvclient --platform android --apk OUT/<apk> --app-dir OUT.");
  cmd->add_option("BUILD", a.package.build, "A folder made by qvpack build")->required();
  cmd->add_option("OUT", a.package.out, "Application folder to create")->required();
  cmd->add_option("--resources", a.package.resources, "Built-in templates and the start scene (SRC/resources)");
  cmd->add_flag("--android", a.package.android, "Make a simulated Android package instead of a desktop folder");
  cmd->add_option("--apk", a.package.apkName, "File name of the Android package inside OUT")->capture_default_str();
}

void DefineUpdate(CLI::App& app, Args& a) {
  auto* cmd = app.add_subcommand("update", "Put a build on an update-server folder as one game version");
  cmd->footer(
      "Writes SERVER/version.txt and SERVER/<game version>/ (files.txt and the files); other version\n"
      "folders stay. Versions default to the build's version.txt.");
  cmd->add_option("BUILD", a.update.build, "A folder made by qvpack build")->required();
  cmd->add_option("SERVER", a.update.server, "The update server's folder (its base URL)")->required();
  AddVersionOptions(cmd, a, false);
  cmd->add_option("--review", a.update.reviews,
                  "Review entry sub-channel:build version (repeatable); a bare sub-channel takes the build's "
                  "buildversion.txt")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--sign-key", a.update.signKey,
                  "Ed25519 private key (qvpack keygen): writes version.txt.sig and files.txt.sig")
      ->check(CLI::ExistingFile);
}

void DefineKeygen(CLI::App& app, Args& a) {
  auto* cmd = app.add_subcommand("keygen", "Make an Ed25519 key pair for signing updates");
  cmd->footer("Writes OUT (the private key, mode 0600) and OUT.pub (the public key for clients); never overwrites.");
  cmd->add_option("OUT", a.keyOut, "Private key file to create")->required();
}

void DefineList(CLI::App& app, Args& a) {
  auto* cmd = app.add_subcommand("list", "List the assets of a bundle, and for the manifest the dependencies");
  cmd->add_option("BUNDLE", a.bundle, "A bundle file")->required();
  cmd->add_option("--key", a.key, "Content key for scrambled Lua bundles")
      ->check(EightCharacters)
      ->capture_default_str();
}

void DefineServe(CLI::App& app, Args& a) {
  auto* cmd = app.add_subcommand("serve", "Serve a folder over HTTP for local work until SIGINT or SIGTERM");
  cmd->footer(
      "Prints \"Serving DIR at http://HOST:PORT/\" first, then one line per request:\n"
      "METHOD TARGET STATUS BYTES. Paths leaving DIR are refused (403).");
  cmd->add_option("DIR", a.serveDir, "Folder to serve")->required()->check(CLI::ExistingDirectory);
  cmd->add_option("--port", a.port, "Port; 0 picks a free one")->check(CLI::Range(0, 65535))->capture_default_str();
  cmd->add_option("--host", a.host, "Address to listen on")->capture_default_str();
}

void ApplyVersions(CLI::App* cmd, const Args& a, std::optional<int64_t>& pkg, std::optional<std::string>& game) {
  if (cmd->count("--package-version")) pkg = a.packageVersion;
  if (cmd->count("--game-version")) game = a.gameVersion;
}

int Report(bool ok, const char* command, const std::string& error, std::ostream& err) {
  if (ok) return 0;
  err << "qvpack " << command << ": " << error << std::endl;
  return kFailed;
}

int Dispatch(CLI::App& app, Args& a, std::ostream& out, std::ostream& err) {
  std::string error;
  if (auto* cmd = app.get_subcommand("build"); cmd->parsed()) {
    a.build.key = a.key;
    if (a.noEngineLib) a.build.engineLib.clear();
    ApplyVersions(cmd, a, a.build.packageVersion, a.build.gameVersion);
    if (cmd->count("--build-version")) a.build.buildVersion = a.buildVersion;
    BuildSummary s;
    const bool ok = RunBuild(a.build, s, error);
    for (const auto& w : s.warnings) err << "qvpack build: warning: " << w << std::endl;
    if (ok)
      out << "Built " << a.build.out.string() << ": " << s.assetBundles << " asset bundles, " << s.luaBundles
          << " Lua bundles (" << s.luaModules << " scripts), " << s.files << " files listed" << std::endl;
    return Report(ok, "build", error, err);
  }
  if (app.get_subcommand("package")->parsed()) {
    const bool ok = RunPackage(a.package, error);
    if (ok) out << "Packaged " << a.package.out.string() << std::endl;
    return Report(ok, "package", error, err);
  }
  if (auto* cmd = app.get_subcommand("update"); cmd->parsed()) {
    ApplyVersions(cmd, a, a.update.packageVersion, a.update.gameVersion);
    std::string line;
    const bool ok = RunUpdate(a.update, line, error);
    if (ok) out << "Updated " << a.update.server.string() << ": version.txt is " << line << std::endl;
    return Report(ok, "update", error, err);
  }
  if (app.get_subcommand("keygen")->parsed()) {
    const bool ok = RunKeygen(a.keyOut, error);
    if (ok) out << "Wrote the private key " << a.keyOut << " and the public key " << a.keyOut << ".pub" << std::endl;
    return Report(ok, "keygen", error, err);
  }
  if (app.get_subcommand("list")->parsed()) return Report(ListBundle(a.bundle, a.key, out, error), "list", error, err);
  return ServeUntilSignal(a.serveDir, a.host, a.port, out, err);
}

}  // namespace

int RunQvpack(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app("qvpack: builds, packages and serves the game's resources", "qvpack");
  app.require_subcommand(1);
  app.footer("Exit status: 0 done, 1 the command failed, 2 bad options. See docs/packaging.md.");
  Args a;
  a.build.engineLib = DefaultEngineLib();
  DefineBuild(app, a);
  DefinePackage(app, a);
  DefineUpdate(app, a);
  DefineList(app, a);
  DefineServe(app, a);
  DefineKeygen(app, a);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : kBadOptions;
  }
  return Dispatch(app, a, out, err);
}

}  // namespace qvpack
