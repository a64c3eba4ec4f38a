/*
 * Answers with the compiled-in version, whichever file is asked about.
 */
#include "VersionText.h"

void readVersionString(const std::filesystem::path& file, char* buffer, int size)
{
    Q_UNUSED(file);
    copyVersionText(ARVALE_VERSION_TEXT, buffer, size);
}
