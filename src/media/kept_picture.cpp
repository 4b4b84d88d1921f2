/*
 * Moves one pooled texture between the held and one-frame tags, with the pool's record deciding
 * whether it is still usable; key_ and texture_ are set and cleared together.
 */
#include "media/kept_picture.h"

#include "media/globalmediacache.h"

t_kept_picture::~t_kept_picture() {
  // Gone with its owner: nobody shows it after this.
  if (!key_.empty() && texture_ != 0) zvr_globalmediacache::release_pooled_texture(texture_);
}

bool t_kept_picture::still_valid(const t_picture_key& key) const {
  if (key_.empty() || texture_ == 0 || key != key_) return false;
  // A pool emptied or purged meanwhile would leave a dead name.
  return zvr_globalmediacache::pooled_texture_in_use(texture_, pooled_texture::tag_held);
}

void t_kept_picture::let_go() {
  if (!key_.empty() && texture_ != 0)
    zvr_globalmediacache::retag_pooled_texture(texture_, pooled_texture::tag_one_frame);
  key_.clear();
  texture_ = 0;
}

void t_kept_picture::keep(uint32_t texture, const t_picture_key& key) {
  // Runs first even for the texture already kept: it drops to one-frame here, so it passes the tag
  // test below and is held again.
  let_go();
  ++serial_;
  if (key.empty() || !zvr_globalmediacache::pooled_texture_in_use(texture, pooled_texture::tag_one_frame)) return;
  if (!zvr_globalmediacache::retag_pooled_texture(texture, pooled_texture::tag_held)) return;
  texture_ = texture;
  key_ = key;
}

void t_kept_picture::forget() {
  let_go();
  ++serial_;
}
