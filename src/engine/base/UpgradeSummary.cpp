/*
 * Turns an upgrade_request into the words of its report, and asks whether changed files are
 * replaced. Summary builds the text once from a Words function that either translates each fixed
 * phrase or keeps it as written, so the user's report and the log's report list the same things.
 * AskToReplaceChanged sets request.replace_changed, which Summary then reads both to count the
 * changed files as replaced and to choose their heading.
 */
#include "engine/base/UpgradeSummary.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "log/install_log.h"
#include "package/package_description.h"
#include "translation/Translate.h"

#include <wx/translation.h>

#include <functional>

namespace {

using Words = std::function<wxString(const char*)>;

// An empty list gives no text at all, heading included; line, when given, reshapes each path, as
// the keep_config lambda turns "a.conf" into "a.conf (new copy: a.conf.new)".
wxString Listed(const Words& words, const char* heading, const std::vector<wxString>& paths,
                const std::function<wxString(const wxString&)>& line = {})
{
    if (paths.empty()) return wxString();
    wxString text = "\n" + words(heading) + "\n";
    for (const wxString& path : paths) text += "  " + (line ? line(path) : path) + "\n";
    return text;
}

wxString Summary(const upgrade_request& request, const Words& words)
{
    const upgrade_plan& plan = request.plan;
    // A repair is reported by add and replace only, the two lists the planner fills for it.
    if (request.kind == UpgradeKind::Repair)
        return wxString::Format(words(wxTRANSLATE("Repair finished. Files restored: %zu, replaced: %zu.")), plan.add.size(),
                                plan.replace.size()) +
               "\n";
    // Changed files the user let go count as replaced: 3 in replace and 2 in changed give 5 with
    // replace_changed, else 3.
    const std::size_t replaced = plan.replace.size() + (request.replace_changed ? plan.changed.size() : 0);
    wxString text = wxString::Format(words(wxTRANSLATE("Upgrade finished. Files added: %zu, replaced: %zu, removed: %zu.")),
                                     plan.add.size(), replaced, plan.remove.size()) +
                    "\n";
    const wxString new_copy = words(wxTRANSLATE("new copy:"));
    text += Listed(words, wxTRANSLATE("Configuration files kept as they were, with the new version's copy beside them:"),
                   plan.keep_config, [&](const wxString& path) { return path + " (" + new_copy + " " + NewCopyName(path) + ")"; });
    if (request.replace_changed)
        text += Listed(words, wxTRANSLATE("Files changed since the installation and replaced by the new version:"), plan.changed);
    else
        text += Listed(words, wxTRANSLATE("Files changed since the installation and kept (not replaced):"), plan.changed);
    text += Listed(words, wxTRANSLATE("Files the new version no longer has, kept because they were changed:"), plan.kept_removed);
    return text;
}

}  // namespace

wxString UpgradeSummaryText(const upgrade_request& request)
{
    return Summary(request, [](const char* text) { return Translate(text); });
}

wxString UpgradeSummaryLog(const upgrade_request& request)
{
    return Summary(request, [](const char* text) { return wxString(text); });
}

bool AskToReplaceChanged(CInstallerThread& worker, upgrade_request& request)
{
    const std::vector<wxString>& changed = request.plan.changed;
    // A repair or an empty changed list returns true without asking and leaves replace_changed as
    // it was.
    if (request.kind != UpgradeKind::Upgrade || changed.empty()) return true;
    // The question names at most this many files; the summary names them all.
    constexpr std::size_t kNamed = 20;
    wxString names;
    // With 25 changed files, the first 20 are named and a line for the 5 more follows.
    for (std::size_t i = 0; i < changed.size() && i < kNamed; ++i) names += "  " + changed[i] + "\n";
    if (changed.size() > kNamed) names += wxString::Format(Translate("  ... and %zu more\n"), changed.size() - kNamed);
    const wxString question =
        Translate("These files were changed since the installation, and the new version brings other contents:\n") +
        names + Translate("Replace them with the new version? (No keeps them as they are.)");
    CTaskContext& context = worker.Context();
    context.Log().Write(
        wxString::Format("Files changed since the installation: %zu. Asking whether to replace them.\n", changed.size()));
    request.replace_changed = worker.AskYesNo(context.Description().package_name(), question);
    // The answer itself never stops the run; false comes only from KeepGoing, e.g. after a cancel
    // while asking.
    return worker.KeepGoing();
}
