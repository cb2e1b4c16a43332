#pragma once
// `tevuno-host export` and `tevuno-host report`: a patient's history out of the results store,
// as CSV or JSON for other programs, as a workbook or a Polish spreadsheet's CSV for people, or as
// a printable PDF report.
//
//   export --patient NAME [--format csv|json|xlsx|csv-pl] [--from DATE] [--to DATE] [-o FILE] [--store STORE]
//   report --patient NAME -o FILE.pdf [--from DATE] [--to DATE] [--store STORE]
//
// DATE is YYYY-MM-DD or DD.MM.YYYY, a local day; --to includes that whole day. The patient is
// found by name ignoring case, archived ones too. Without -o the export goes to standard output.
// Trainings of the patient that still wait in the store's fallback file are counted on standard
// error (and on the report's first page): they come in at the host's next start.
//
// The formats are the table of report/HistoryExport.h: for programs CSV (RFC 4180, every text
// quoted) and JSON, each with every field of every record; for people xlsx and csv-pl, the
// history's columns with Polish headings.
#include <cstdio>
#include <string>
#include <vector>

// `args` are the arguments after "export" / "report". Exit codes, as the host's: 0 done, 1 the
// output could not be written, 2 a wrong command line (no patient of that name included), 6 the
// store cannot be opened or read.
int RunExportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

extern const char* const kExportCommandSynopsis;
extern const char* const kReportCommandSynopsis;
