// What the capture of the examiners' points (Teil 1 and Teil 2) area offers the other areas. The
// program's implementation lives with the composition root (examdesk/startup/CaptureServices);
// tests hand in a stand-in.
#pragma once

namespace edk::gp
{

class Services
{
  public:
    virtual ~Services() = default;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::gp
