// The rules of the names a swap record holds (file_swap.h): which files a record of a run may
// name, in what role, and whether its owner may have run it. Used when a record is written and
// whenever one is read.
#pragma once

#include "platform/xbase/file_swap.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace xbase::detail
{

// `name` quoted for a message.
std::string named(const std::string& name);

// The run that gives the new file of `target` the working name `temp` (both plain names).
SwapRecovery::Run runOf(const std::string& temp, const std::string& target);

// Why `pairs` cannot stand in a record of `subject` named after `subjectName` (a record beside a
// table names only that table's files and the index files `indexFiles` of its definition); empty
// when they can. Every name stands once.
std::string pairsFault(const std::vector<SwapPair>& pairs, SwapSubject subject,
                       const std::string& subjectName, const SwapIndexFiles& indexFiles);

// Why the targets of `pairs` in `folder` are not the files a run made: a target (other than
// the table `subjectName` itself) beside an entry of the same name in other letter case, two
// files on a file system that tells case apart (not one a link to the other). Which of them the run
// replaced nobody can tell, so the record is followed for neither; empty when every target is alone
// under its name.
std::string caseTwinFault(const std::vector<SwapPair>& pairs, const std::filesystem::path& folder,
                          const std::string& subjectName);

// Why the owner of a record (`record`: its status) may not replace `subjectName` in `folder`;
// empty when he may.
std::string ownerFault(const struct stat& record, const std::filesystem::path& folder,
                       const std::string& subjectName);

} // namespace xbase::detail
