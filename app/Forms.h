#pragma once

class MainForm;
class LoginForm;

// The one instance of each window, made at its first reference and kept to the end.
namespace Forms {

MainForm& mainForm();
LoginForm& loginForm();

} // namespace Forms
