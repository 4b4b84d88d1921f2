#pragma once

// Tells the media how to reach clips: resetting a clip's controls (a picture
// folder that changed under its clips) and asking a clip which frame-cache
// chunks it will need (the loader thread). Main thread, before the media
// cache is created.
void install_clip_media_links();
