// Every text the jobs show, spelled exactly as the program shows it.
#pragma once

#include "common/password_rule.h"

namespace msg {

// Captions.
inline constexpr const char* kError = "Error";
inline constexpr const char* kWarning = "Warning";
inline constexpr const char* kFailure = "Failure";
inline constexpr const char* kSuccess = "Success";
inline constexpr const char* kQuestion = "Question";

// Options.
inline constexpr const char* kBadBufferSize = "Incorrect value set for 'buffer size' entered!";
inline constexpr const char* kBufferTooSmall = "'buffer size' can't be less than 400 KB!";
inline constexpr const char* kBadRate = "Incorrect value set for 'disk transfer rate' entered!";

// Destination checks.
inline constexpr const char* kBadDestination = "Incorrect destination folder specified! Aborting.";
inline constexpr const char* kCreateDestination = "Specified destination folder not found, create it?";
inline constexpr const char* kInsertDisk =
    "Insufficient disk space in your destination folder, please insert a disk with sufficient space!";

// Split job.
inline constexpr const char* kBadFilesSize = "Incorrect value for 'files size' entered!";
inline constexpr const char* kBadFilesNumber = "Incorrect value for 'files number' entered!";
inline constexpr const char* kNoPassword = "No password entered!";
using ::kPasswordTooLong;  // the password rule's own texts
using ::kIncorrectPassword;
inline constexpr const char* kNoSourceFile = "You did not specify a source file!";
inline constexpr const char* kNoDestinationFolder = "You did not specify a desination path folder!";
inline constexpr const char* kNoBaseName = "You did not specify a destination base name!";
inline constexpr const char* kSfxTooBigBySize =
    "You can't create a self extracting file with a size bigger than 4000 MB!\n"
    "Please decrease your file size below 4000 MB or uncheck create self extracting file.";
inline constexpr const char* kSfxTooBigByNumber =
    "You can't create a self extracting file with a size bigger than 4000 MB!\n"
    "Please increase your files number or uncheck create self extracting file.";
inline constexpr const char* kBufferNotSmaller = "You can't set a 'buffer size' bigger than the chunck size!";
inline constexpr const char* kSourceNotOpened = "Could not open/find source file! Aborting";
inline constexpr const char* kAborted = "Aborted";
inline constexpr const char* kPieceNotCreated = "Destination file(s) could not be created! Aborting";
inline constexpr const char* kSplitComplete = "Splitting complete.";

// Join job.
inline constexpr const char* kNoJoinSource = "You did not specify a Source file!";
inline constexpr const char* kNoJoinDestination = "You did not specify a destination folder path!";
inline constexpr const char* kSourceFilesNotFound = "Source files not found! Aborting";
inline constexpr const char* kIncorrectInputFile = "Incorrect input file!";
inline constexpr const char* kPieceMissingFormat = "File: %s not found, please enter disk having this file";
inline constexpr const char* kJoinFailedEncrypted =
    "Failure joining files, either one or more split files is corrupt, or you entered an incorrect password\n"
    "Joined file is not identical to original file!";
inline constexpr const char* kJoinFailedPlain =
    "Failure joining files, one or more split files is corrupt\n"
    "Joined file is not identical to original file!";
inline constexpr const char* kFilesJoined = "Files joined";
// The strong cipher's key check, before any output exists.
inline constexpr const char* kWrongPassword = "Wrong password! Nothing was joined";
inline constexpr const char* kKeyNoMemory = "Not enough memory to make the key from the password! Aborting";

// File information view.
inline constexpr const char* kFileInfoUnavailable = "File info could not be retrieved!";

// Status line.
inline constexpr const char* kStatusReady = "Ready";
inline constexpr const char* kStatusInitializing = "Initializing...";
inline constexpr const char* kStatusVerifying = "Verifying...";
inline constexpr const char* kStatusComplete = "Complete";
inline constexpr const char* kStatusStopped = "Stopped!";

// Button labels.
inline constexpr const char* kSplitButton = "&Split";
inline constexpr const char* kStopButton = "&Stop";
inline constexpr const char* kJoinButton = "&Join";

// Texts of our own, where the program had none (write failures, damaged
// data, names that do not fit). Added by the jobs below this line.

// Join job.
inline constexpr const char* kJoinSourceTooLong =
    "The source file path is longer than 259 characters!";
inline constexpr const char* kJoinDestinationTooLong =
    "The destination folder path is longer than 259 characters!";
inline constexpr const char* kJoinOutputPathTooLong =
    "The joined file's path would be longer than 259 characters! Aborting";
inline constexpr const char* kJoinPieceNameTooLong =
    "The name of the next split file would be longer than 259 characters! Aborting";
inline constexpr const char* kJoinNameReplacedFormat =
    "The file name stored in the split files can not be used here; the joined file is written as: %s";
inline constexpr const char* kJoinStreamNotOpen = "The output stream is not open! Aborting";
inline constexpr const char* kJoinOutputIsPiece =
    "The joined file would overwrite one of the split files! Choose another destination folder. Aborting";
inline constexpr const char* kJoinOutputIsLink =
    "The joined file's name is a link to another file! Remove it or choose another destination folder. Aborting";
inline constexpr const char* kJoinOutputNotCreatedFormat = "File: %s could not be created! Aborting";
// The join's box for it; the detail line names the file and the reason.
inline constexpr const char* kFilesNotFound = "Files not found! Aborting";
inline constexpr const char* kJoinOutputNotCreatedDetailFormat = "File: %s could not be created";
inline constexpr const char* kJoinStandInTakenFormat =
    "File: %s appeared while the join ran and is left alone! The joined file keeps its partial name. Aborting";
inline constexpr const char* kJoinNoMemory = "Not enough memory for the join buffers! Aborting";
inline constexpr const char* kJoinDamaged = "One or more split files are damaged! Aborting";
inline constexpr const char* kJoinPieceNotOpenedFormat = "File: %s could not be opened! Aborting";
inline constexpr const char* kJoinReadFailed = "A split file could not be read! Aborting";
inline constexpr const char* kJoinWriteFailed =
    "The joined file could not be written completely (is the disk full?)! Aborting";
inline constexpr const char* kJoinSyncFailed =
    "The joined file could not be written to the disk! The split files are kept. Aborting";
inline constexpr const char* kJoinRenameFailedFormat =
    "The joined file could not be given its name; it is kept as %s! Aborting";
// The same, asked in a window: Yes continues, No removes it, Cancel ends.
inline constexpr const char* kJoinPartialQuestionFormat =
    "File: %s holds an unfinished join of these split files.\n"
    "Continue that join? Yes continues it, No removes it and joins afresh, Cancel stops here.";
inline constexpr const char* kJoinPartialBusyFormat =
    "File: %s is being written by another join of these split files right now! Wait for that join to end. "
    "Aborting";
inline constexpr const char* kJoinPartialLinkedFormat =
    "File: %s has more than one name (a hard link), so the unfinished join in it is not used. Remove it to "
    "join afresh. Aborting";
// A failed join's bytes beside a file of the name that it left alone.
inline constexpr const char* kJoinFailedKeptFormat =
    "The joined bytes are kept as %s; the existing file of that name was left as it was.";
inline constexpr const char* kJoinPartialFoundFormat =
    "File: %s holds an unfinished join of these split files. Resume that join (--resume), or delete the file "
    "to join afresh. Aborting";

// Verification of a set.
inline constexpr const char* kSetVerified = "Set verified";
inline constexpr const char* kVerifyNoChecksum =
    "Set read to its end, but no checksum was recorded in it: its contents could not be verified";
inline constexpr const char* kVerifyDamagedFormat = "File: %s is damaged at offset %llu! Aborting";

// Options and split job.
inline constexpr const char* kBufferTooBig = "'buffer size' can't be more than 4194303 KB!";
inline constexpr const char* kWriteFailed = "Could not write to the destination file(s)! Aborting";
inline constexpr const char* kSourceReadFailed = "Could not read from the source file! Aborting";
inline constexpr const char* kPieceIsSource =
    "A destination file would overwrite the source file! Please choose another destination folder or base name.";
inline constexpr const char* kPieceNameTooLong =
    "The destination file names would be longer than 259 characters! Please choose a shorter destination folder or base name.";
inline constexpr const char* kSourceNameTooLong = "The source file name is longer than 259 characters! Aborting";
inline constexpr const char* kStreamBySizeOnly = "A stream can only be split by size, not by a number of files!";
inline constexpr const char* kStreamNotSelfJoining = "A stream can not be split into a self extracting file!";
inline constexpr const char* kSourceNameUnusable =
    "The source file's name can not be recorded: no system could use it (empty, only dots, or a control "
    "character)! Please rename it.";
inline constexpr const char* kTooManyPieces =
    "Too many destination files for this file size! Please increase your file size.";
inline constexpr const char* kSfxNoRoomBySize =
    "The file size is too small to hold the self extracting program!\n"
    "Please increase your file size or uncheck create self extracting file.";
inline constexpr const char* kSfxNoRoomByNumber =
    "The file size is too small to hold the self extracting program!\n"
    "Please decrease your files number or uncheck create self extracting file.";
inline constexpr const char* kSfxTextTooLong =
    "The self extracting file's licence, comment and autorun texts can't be longer than 16 MB each!";
inline constexpr const char* kExtractPathTooLong =
    "The self extracting file's extract path is longer than 259 characters!";
inline constexpr const char* kDestinationNotCreated = "The destination folder could not be created! Aborting";
inline constexpr const char* kSourceNotRegular =
    "The source is not a regular file (a folder, device or pipe) and can not be split! Aborting";
inline constexpr const char* kSourceChanged = "The source file changed while it was being split! Aborting";
inline constexpr const char* kPieceIsLink =
    "A destination file name is a link to another file! Please remove it or choose another destination folder "
    "or base name.";
inline constexpr const char* kSplitSyncFailed =
    "The destination file(s) could not be written to the disk! The source file is kept. Aborting";
inline constexpr const char* kSplitNoMemory =
    "Not enough memory for the buffers! Please decrease the 'buffer size'.";

// Both jobs.
inline constexpr const char* kUnexpectedErrorFormat = "The job ended on an unexpected error (%s)! Aborting";

// Self-joining program.
inline constexpr const char* kStubBadRecord = "Incorrect self extracting file found! Aborting";
inline constexpr const char* kStubLicenseRefused = "You didn't agree with the License Agreement, Aborting";
inline constexpr const char* kStubAbortingCaption = "Aborting";
inline constexpr const char* kStubOutputExistsFormat = "File: %s already found, can not overwrite";
inline constexpr const char* kStubProgressFormat = "%d%% Complete";
inline constexpr const char* kStubProgressStart = "0% Complete";
inline constexpr const char* kStubVerifying = "Merging complete... Verifying";

// Recovery data.
inline constexpr const char* kStatusWritingRecovery = "Writing recovery data...";
inline constexpr const char* kStatusCheckingRecovery = "Checking recovery data...";
inline constexpr const char* kStatusRebuildingPieces = "Rebuilding pieces from recovery data...";
inline constexpr const char* kStatusRebuiltFormat = "Rebuilt from recovery data: %s";
inline constexpr const char* kRecoveryCannotRebuild =
    "The recovery data cannot rebuild every damaged or missing piece.";
inline constexpr const char* kRecoveryNotWrittenFormat =
    "Recovery data could not be written to %s! The pieces are complete.";
inline constexpr const char* kBadRecoveryPercent = "Incorrect value set for 'recovery data' entered!";
inline constexpr const char* kNoRecoveryData = "No recovery data found for this set!";
inline constexpr const char* kPieceGoodFormat = "%s: good";
inline constexpr const char* kPieceDamagedFormat = "%s: damaged";
inline constexpr const char* kPieceMissingStateFormat = "%s: missing";
inline constexpr const char* kSetVerifiedByRecovery = "Set verified: every piece matches its recovery data.";
inline constexpr const char* kSetRepairable = "The set can be repaired.";
inline constexpr const char* kSetNotRepairableFormat =
    "The set cannot be repaired: %zu damaged or missing blocks, %zu recovery blocks.";
inline constexpr const char* kPiecesRepaired = "Pieces repaired";
inline constexpr const char* kRecoveryOfAnotherSetFormat =
    "The recovery data belong to another set: %s differ from them, and the set holds by its own checks. Nothing was "
    "rebuilt.";
inline constexpr const char* kRecoveryNotPiecesFormat = "In the recovery data but no piece of this set (ignored): %s";
inline constexpr const char* kRecoveryUncoveredFormat = "Not covered by the recovery data: %s";
inline constexpr const char* kRecoveryTooMuchWork =
    "The recovery data ask for more decoding than this set can need; they are taken as another set's and not used.";
inline constexpr const char* kNothingToRepair = "Nothing to repair: every piece matches its recovery data.";
inline constexpr const char* kStubRepairHint =
    "If the set came with PAR2 recovery files (.par2), repair it with Kelmora or any PAR2 tool, then run this "
    "program again.";
inline constexpr const char* kRepairFailedFormat = "Could not rebuild %s! The pieces were left as they were.";

}  // namespace msg
