#pragma once
#include <cstdint>

#include "controls/button.h"

// Buttons with a transport or window symbol drawn over the background.

// The on/off state of play and pause buttons, flipped on every release
// before the parent is told.
class zvr_toggleable_playbutton_base : public virtual zvr_button {
 public:
  ~zvr_toggleable_playbutton_base() override;
  void on_mouse(const t_widget_mouse_event& event) override;

  bool toggle_state = true;
};

// Stop square while toggle_state holds, else the play triangle.
class zvr_playbutton : public virtual zvr_toggleable_playbutton_base {
 public:
  ~zvr_playbutton() override;
  void draw() override;

  bool play_symbol_only = false;  // always the triangle

 protected:
  void draw_play_triangle() const;
};

// Two bars, dark red while toggle_state is false; the value 1 flips the state.
class zvr_pausebutton : public virtual zvr_toggleable_playbutton_base {
 public:
  ~zvr_pausebutton() override;
  void draw() override;
  void setValue(float v) override;
};

// Play triangle while toggle_state holds, else the pause bars.
class zvr_playpausebutton : public virtual zvr_playbutton, public virtual zvr_pausebutton {
 public:
  ~zvr_playpausebutton() override;
  void draw() override;
  void setValue(float v) override { zvr_pausebutton::setValue(v); }
};

class zvr_arrowbutton : public zvr_button {
 public:
  ~zvr_arrowbutton() override;
  void draw() override;

  int32_t direction = 0;  // 0 up, 1 down, 2 right, 3 left
};

class zvr_maximizebutton : public zvr_button {
 public:
  ~zvr_maximizebutton() override;
  void draw() override;
};

class zvr_skiptonextbutton : public zvr_button {
 public:
  ~zvr_skiptonextbutton() override;
  void draw() override;
};

class zvr_stepnextbutton : public zvr_button {
 public:
  ~zvr_stepnextbutton() override;
  void draw() override;
};

class zvr_stepprevbutton : public zvr_button {
 public:
  ~zvr_stepprevbutton() override;
  void draw() override;
};

class zvr_stepfirstbutton : public zvr_button {
 public:
  ~zvr_stepfirstbutton() override;
  void draw() override;
};
