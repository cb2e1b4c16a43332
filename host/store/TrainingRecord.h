#pragma once
// One training as the host keeps it: every field of the module's results record, both of its
// texts in UTF-8 and as the exact bytes the module delivered, and what the host knows about the
// training (whose it was, on which material, when by the wall clock, on which workstation).
#include <cstdint>
#include <optional>
#include <string>

struct TRN_RESULTS;

struct TrainingRecord {
    int64_t id = 0;  // given by the store; 0 before it is stored
    // The training's number among its patient's trainings (1 for the first), given by the store
    // when it stores the training, so that it is unique for the patient whoever stored the
    // trainings and whenever they arrived; 0 before. hostValue2 keeps the number the module was
    // given when the training started, which is this one unless another room stored a training
    // of the patient meanwhile or the training waited outside the store.
    int32_t trainingNumber = 0;
    int64_t patientId = 0;  // the store's patient id
    // UTF-8. Not stored with the training (identity lives with the patient): a record waiting
    // outside the store keeps the name the patient had when the training ran, and the store's
    // history answers the patient's name as it is now.
    std::string patientName;

    // The training's identity: the same training is never stored twice. Built by MakeIdempotencyKey.
    std::string idempotencyKey;
    std::string workstation;  // host name of the machine that ran the training

    std::string moduleDescription;  // UTF-8, from the module's description record
    std::string materialName;       // the archive's file name
    std::string materialSha256;     // lower-case hex of the archive's bytes
    // The material's level counts, so that a running level number can be named as the material
    // calls it (global level n is pairs level n when n <= pairLevels, else collections level
    // n - pairLevels). 0 when the host did not know them.
    int32_t pairLevels = 0;
    int32_t collectionLevels = 0;
    int64_t startedUnixMs = 0;  // wall clock, milliseconds since 1970 (UTC)
    int64_t endedUnixMs = 0;

    // The results record's fields, under the names of its public header.
    double date = 0.0;       // days since 30 December 1899, local time
    double workTime = 0.0;   // days
    double pauseTime = 0.0;  // days
    int32_t hostValue1 = 0;
    int32_t hostValue2 = 0;
    int32_t levelStart = 0;
    int32_t levelStop = 0;
    int32_t correct = 0;
    int32_t incorrect = 0;
    int32_t total = 0;
    int32_t timeExp = 0;
    int32_t pausesUsed = 0;
    int32_t repetUsed = 0;
    int32_t correctionUsed = 0;
    float score = 0.0f;
    float minReaction = 0.0f;
    float maxReaction = 0.0f;
    float meanReaction = 0.0f;
    std::string script;     // UTF-8
    std::string props;      // UTF-8: the settings text
    std::string scriptRaw;  // the CP1250 bytes as delivered
    std::string propsRaw;
    double percent = 0.0;
    int32_t userBreak = 0;

    // What the host knows beside the record. The level number the training started at, as the
    // exercise's bar showed it (read from the settings panel before the training; the record's
    // levelStart is the lowest level that had answers), 0 when not known. How it ended: "time"
    // (the training time was over), "material" (passed beyond the top level), "lowest" (fell
    // below the lowest level), "esc" (stopped with Esc), "host" (closed by the program),
    // "signal:N" (closed on signal N); "" when not known (records of older hosts).
    int32_t startLevel = 0;
    std::string endReason;
    // 1 once the module's results record completed the training; 0 while only its start is
    // stored (the row a training gets when it starts, which its answers join as they come): a
    // training whose host ended before the module delivered stays so.
    int32_t finished = 1;

    // Empty when the record was stored during the training's callback; otherwise the name of the
    // fallback file it was imported from.
    std::string importedFrom;

    bool operator==(const TrainingRecord&) const = default;
};

// Copies every field of a delivered results record; the host's own fields stay as they are.
void CopyResults(const TRN_RESULTS& results, TrainingRecord& record);

// Lower-case hex of bytes, as the JSON lines and the exports hold the raw texts.
std::string HexOfBytes(const std::string& bytes);

// "workstation|startedUnixMs|hostValue1|hostValue2".
std::string MakeIdempotencyKey(const TrainingRecord& record);

// One JSON object on one line, without the line end. Every field under its name above; the raw
// texts are hex strings ("scriptRaw", "propsRaw") so the bytes survive any JSON reader.
std::string ToJsonLine(const TrainingRecord& record);

// Reads a line written by ToJsonLine. Fields it does not know are ignored, missing fields keep
// their defaults; a line that is not a JSON object gives nullopt and a reason in `error`.
std::optional<TrainingRecord> FromJsonLine(const std::string& line, std::string* error = nullptr);
