#pragma once
// What the account popups (phone binding, account binding, profile editor) ask of the own
// info centre that opened them, so they need not know that screen.

class ProfileView {
public:
    // Rewrites the labels from the own record.
    virtual void updateMyInfo() = 0;
    // Rebuilds the account buttons from the stored account.
    virtual void addAccountBtn() = 0;

protected:
    ~ProfileView() = default;
};
