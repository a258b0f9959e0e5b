/*
 * Derives the unfinished tasks from the package description, the web-server flag and the record's
 * step flags alone, reading nothing else.
 */
#include "engine/run/RemainingTasks.h"

#include "package/package_description.h"

remaining_tasks RemainingTasks(const package_description& description, bool http_enabled, const install_steps& steps)
{
    remaining_tasks remaining;
    remaining.loader_check = !steps.product_verified && !LoaderCheckMarksStep(description, http_enabled);
    remaining.post_install = !description.post_install_script().empty() && !description.post_install_after_config() &&
                             !steps.post_install_script && (!description.post_install_interactive() || !http_enabled);
    return remaining;
}

bool LoaderCheckMarksStep(const package_description& description, bool http_enabled)
{
    // Example: with encoded files and no web server this is false, so the step product_verified
    // stays open after the check.
    return !description.encoded_files() || http_enabled;
}
