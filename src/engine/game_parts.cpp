/*
 * Defines the constructor and destructor where every forward-declared part is a complete type, so
 * the unique_ptr members can be built and destroyed. Members are destroyed in reverse order of
 * declaration: interpreter first, command_line last.
 */
#include "engine/game_parts.h"

#include "commands/desktop_commands.h"
#include "commands/image_commands.h"
#include "commands/message_commands.h"
#include "commands/save_commands.h"
#include "commands/system_commands.h"
#include "engine/sound_output.h"
#include "image/image_loader.h"
#include "image/object_trees.h"
#include "persist/folders.h"
#include "persist/user_settings.h"
#include "resource/resources.h"
#include "text/fonts.h"
#include "vm/compiled_program.h"
#include "vm/interpreter.h"
#include "vm/project_config.h"

namespace mireta {

GameParts::GameParts() = default;
GameParts::~GameParts() = default;

}  // namespace mireta
