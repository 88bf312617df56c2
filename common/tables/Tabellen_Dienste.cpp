#include "common/tables/Tabellen_Dienste.h"

#include "platform/ui/ui.h"

namespace tables
{

namespace
{
class PumpingProgress final : public Fortschritt
{
  public:
    void updateBar(uint32_t n) override
    {
        if (n % 64 == 0)
            ui::current().processEvents();
    }
};
} // namespace

Dienste& dienste()
{
    static Dienste d;
    return d;
}

std::unique_ptr<Fortschritt> makeProgress(QWidget* owner, const QString& caption)
{
    if (dienste().progress)
        return dienste().progress(owner, caption);
    return std::make_unique<PumpingProgress>();
}

void showReport(QWidget* owner, const QString& text)
{
    if (dienste().reportWindow)
        dienste().reportWindow(owner, text);
    else
        ui::information(owner, QStringLiteral("Information"), text);
}

} // namespace tables
