// What an import run is handed, declared once for the headers of the runs: the owner window of its
// boxes, the run context (settings, paths, tables, boxes) and the group area's services (the names
// and folders of the candidates' task tables).
#pragma once

class QWidget;

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}
