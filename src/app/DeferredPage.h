#pragma once

#include <QWidget>
#include <functional>

// A page whose controls are made when it is first shown or asked for, the same controls as
// if made with it: a window's first paint shows one page of its tabs, not the others.
class DeferredPage : public QWidget
{
public:
    // build makes the controls on the page; it runs once.
    explicit DeferredPage(std::function<void()> build, QWidget* parent = nullptr);

    void Build();
    bool IsBuilt() const { return !m_build; }

    void setVisible(bool visible) override;

private:
    std::function<void()> m_build;
};
