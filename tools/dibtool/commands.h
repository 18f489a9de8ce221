#pragma once
// The subcommands of dibtool. Each returns the exit status: 0 done, 1 refused
// or failed; usage errors are thrown as UsageError (status 2).
#include "cli.h"

namespace dibtool {

int info_command(const Args& args);
int copy_command(const Args& args);
int crop_command(const Args& args);
int blit_command(const Args& args);
int paste_command(const Args& args);
int to24_command(const Args& args);
int paint_command(const Args& args);
int decode_command(const Args& args);
int samples_command(const Args& args);
int convert_command(const Args& args);

}  // namespace dibtool
