#pragma once

// Qt from 6.5 switches a character type that is not UTF-8 (the C locale of a
// cron job, a locale that is not installed) to a UTF-8 one as the application
// object starts, and says so in four lines on standard error. The program reads
// and writes UTF-8 there anyway, and standard error is for its own messages:
// that notice is dropped, every other message of Qt goes where it went.
// Called first, before any application object exists.
void dropLocaleSwitchNotice();
