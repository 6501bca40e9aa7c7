#include "app/DeferredPage.h"

#include <utility>

DeferredPage::DeferredPage(std::function<void()> build, QWidget* parent)
    : QWidget(parent), m_build(std::move(build))
{}

void DeferredPage::Build()
{
    // Cleared first: what build calls may ask for the page again.
    if (const std::function<void()> build = std::exchange(m_build, nullptr))
        build();
}

void DeferredPage::setVisible(bool visible)
{
    // Before the page shows, so that its controls show with it.
    if (visible)
        Build();
    QWidget::setVisible(visible);
}
