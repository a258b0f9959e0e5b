#pragma once
// What counts as a finished installation. The tasks that need the web server (the Loader check
// and a post-install script that the driver requests) are left out when the web server is not
// running yet; the installation then ends without a failure but is not finished, and its record
// says so through the step flags, so that a later run can continue it. Plain functions, any
// thread.
#include "state/install_steps.h"

class package_description;

struct remaining_tasks {
    bool loader_check = false;  // the Quorvex Loaders the encoded files need were not checked
    bool post_install = false;  // the post-install script has not run
    bool Any() const { return loader_check || post_install; }
};

// What an installation with these step flags still has to do. An interactive script counts
// only without the web server (with it, Finish opens the script in the browser); one that runs
// when the configuration is saved belongs to the configuration tool.
remaining_tasks RemainingTasks(const package_description& description, bool http_enabled, const install_steps& steps);

// Whether the Loader check's done report completes the step product_verified: the package has
// no encoded files, or the check could ask the web server about its Loaders.
bool LoaderCheckMarksStep(const package_description& description, bool http_enabled);
