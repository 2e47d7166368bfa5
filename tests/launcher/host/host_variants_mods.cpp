// The mods page and the ROM patch box in the real window. The host configuration has no field
// for a mods table, so these variants hand their fake table to the model through the model hook,
// before the first frame, and open view 4 there. Reports list every call the fake host saw.
//   mods           packages and features, one package that failed to load
//   mods-failed2   the same with two failed packages
//   mods-packages  no feature entries (packages view only), one failed package
//   patch          the ROM patch box alone
#include <cstdio>

#include "host/host_variant.h"
#include "launcher/window/launcher_model_hook.h"
#include "ui/mods/fake_mod_host.h"

namespace {

using fake_mods::put;

constexpr int kPatchAndModsView = 4;

fake_mods::FakeModHost g_host;
VantroLauncherCModCallbacks g_table;

void add_failed(int count) {
  for (int i = 0; i < count; ++i) {
    VantroLauncherCModIssue issue{};
    put(issue.message, "manifest.toml: missing version");
    put(issue.resource, "/mods/broken-" + std::to_string(i + 1) + ".vmod");
    g_host.failed.push_back(issue);
  }
}

void open_mods(unsigned entries, int failed) {
  g_host.add_package("speedo", "Speedometer", "1.2.0").removable = 1;
  g_host.add_feature("speedo", "kmh", "Kilometres per hour", "HUD");
  add_failed(failed);
  g_table = fake_mods::table(g_host, entries);
  launcher_set_model_hook(
      [](LauncherModel* model, void*) {
        model->mods = &g_table;
        model->view = kPatchAndModsView;
      },
      nullptr);
}

void report_calls(const HostRun&) {
  std::printf("mods_calls=%zu\n", g_host.calls.size());
  for (const std::string& call : g_host.calls) std::printf("mods_call=%s\n", call.c_str());
}

const HostVariantRegistration kMods({"mods", [](HostRun&) { open_mods(fake_mods::kAll, 1); }, report_calls});
const HostVariantRegistration kModsFailed2({"mods-failed2", [](HostRun&) { open_mods(fake_mods::kAll, 2); },
                                            report_calls});
const HostVariantRegistration kModsPackages(
    {"mods-packages", [](HostRun&) { open_mods(fake_mods::kAll & ~fake_mods::kFeatures, 1); }, report_calls});

const HostVariantRegistration kPatch(
    {"patch",
     [](HostRun& run) {
       run.host.config.offers_rom_patch = 1;
       launcher_set_model_hook([](LauncherModel* model, void*) { model->view = kPatchAndModsView; }, nullptr);
     },
     [](const HostRun& run) {
       std::printf("rom_patch_enabled=%d\nrom_patch_path=[%s]\n", run.host.settings.rom_patch_enabled,
                   run.host.settings.rom_patch_path);
     }});

}  // namespace
