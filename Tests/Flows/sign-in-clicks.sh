# Sourced by the screenshot scripts: signs the sample account in through the sign-in form of the
# application's window, by mouse and keyboard as a person would (the positions are those of a
# 1280 by 720 window): the e-mail field, the password field, then the sign-in button.
# Usage: sign_in_with_sample_account WINDOW-ID
sign_in_with_sample_account() {
  xdotool mousemove --window "$1" 640 253 click 1
  xdotool type --delay 30 "sample@lumivale.test"
  xdotool mousemove --window "$1" 600 330 click 1
  xdotool type --delay 30 "sample-password"
  xdotool mousemove --window "$1" 640 427 click 1
}
