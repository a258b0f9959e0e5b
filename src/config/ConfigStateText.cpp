/*
 * Unconfigured, and any value outside the three listed, falls through to the shared "unconfigured"
 * return.
 */
#include "config/ConfigStateText.h"

#include "gui/GuiText.h"

wxString StateText(ConfigFileState state)
{
    switch (state) {
    case ConfigFileState::Unsaved: return Tr("unsaved");
    case ConfigFileState::Configured: return Tr("configured");
    case ConfigFileState::Unconfigured: break;
    }
    return Tr("unconfigured");
}
