/* camcore media streams: process-local frame containers.
 *
 * The slice ring keeps frames in a fixed area cut into equal slices; a frame
 * takes consecutive slices (wrapping at the end) and the oldest frames are
 * overwritten when space or descriptors run out.  The frame queue is a
 * bounded FIFO of heap frames that drops its oldest frame when full.  Each
 * has its own mutex, so one producer and one consumer thread may share it.
 */
#ifndef CAMCORE_MEDIA_H
#define CAMCORE_MEDIA_H

#include <pthread.h>

#include "camcore/base.h"

/* Frame descriptors of one ring, and the info bytes each may carry. */
#define OSAL_RING_DESCRIPTORS 1200
#define OSAL_RING_INFO_MAX    24
/* The read buffer's first size; it grows for larger frames. */
#define OSAL_RING_READ_BUFFER 204800

CAMCORE_BEGIN_DECLS

/* ---- slice ring ----------------------------------------------------------- */

typedef struct OsalRing OsalRing;

/* Makes a ring for frames of at most max_size bytes cut into slices of
 * slice_size; 0 and the ring in *ring (released with OsalRingRelease), or
 * -1 for a slice size below 1, a max size below 1, or no memory. */
int OsalRingInit(OsalRing** ring, int max_size, int slice_size);
/* Frees the ring and everything in it; 0. */
int OsalRingRelease(OsalRing* ring);
/* Copies a frame of len bytes (1..max size) and ilen info bytes (0..24) in
 * as the newest, dropping the old frames it overwrites; 0, or -1 for bad
 * arguments or an empty length. */
int OsalRingWrite(OsalRing* ring, const void* data, int len, const void* info, int ilen);
/* Takes the oldest frame out: its bytes in the ring's read buffer (valid
 * until the next read), its length in *len and its info in info/ *ilen
 * (info must hold 24 bytes); null when the ring is empty. */
uint8_t* OsalRingRead(OsalRing* ring, int* len, void* info, int* ilen);
/* The oldest frame's info (24 bytes of room) without taking it; 0, or -1
 * when empty. */
int OsalRingGetFrameInfo(OsalRing* ring, void* info, int* ilen);
/* Drops, oldest first, the frames that start inside slices first..last
 * (wrapping when last < first); 0. */
int OsalRingRemove(OsalRing* ring, int first, int last);

/* ---- frame queue ---------------------------------------------------------- */

typedef struct frame_node {
    uint8_t* data;
    int length;
    int user;
    struct frame_node* next;
    struct frame_node* prev;
} frame_node;

/* The queue record; the caller owns it, the queue owns the frames in it. */
typedef struct frame_mgr {
    frame_node* head;
    frame_node* tail;
    int count;
    int capacity;
    pthread_mutex_t mutex;
} frame_mgr;

/* One frame handed out. */
typedef struct frame_info {
    uint8_t* data;
    int length;
    int user;
} frame_info;

/* Empties the record and sets its capacity; 0, or -1 for a null queue. */
int frame_mgr_init(frame_mgr* q, int capacity);
/* Appends a heap buffer (malloc'd; the queue owns it from now on) as the
 * newest frame, freeing the oldest when over capacity; len, or -1 (the
 * caller keeps the buffer) for null arguments, a length of 0 or no memory. */
int frame_mgr_push(frame_mgr* q, uint8_t* data, int len, int user);
/* Takes the oldest frame (the caller owns its data now); its length, or 0
 * when empty (out untouched). */
int frame_mgr_pop(frame_mgr* q, frame_info* out);
/* The oldest frame without taking it (the queue keeps its data); its
 * length, or 0 when empty. */
int frame_mgr_head(frame_mgr* q, frame_info* out);
/* Frames in the queue. */
int frame_mgr_count(frame_mgr* q);
/* Frees every frame; 0. */
int frame_mgr_clear(frame_mgr* q);
/* Frees every frame and the mutex; 0. */
int frame_mgr_release(frame_mgr* q);

/* ---- elementary stream helpers --------------------------------------------
 * Annex B streams with four-byte start codes 00 00 00 01.  A codec argument
 * of 264 means H.264, any other value H.265. */

#define AUDIO_STATUS_FILE "/tmp/audio.status"
#define WAVE_HEADER_SIZE  44

/* NAL unit type of the header byte at p. */
int rtsp_h264_get_nanutype(const uint8_t* p);
int rtsp_h265_get_nanutype(const uint8_t* p);
/* The name of an H.264 type below 32 / an H.265 type below 48; "" else. */
const char* H264_GET_NAL_NAME(int type);
const char* H265_GET_NAL_NAME(int type);
/* 1 when a start code followed by a NAL of that type begins within the
 * first len - 6 bytes, else 0 (0 for len below 7). */
int rtsp_find_nalu(int codec, int type, const uint8_t* buf, int len);
/* Position of the first such start code; 0 when none (as for position 0). */
int rtsp_get_nalu_offset(int codec, int type, const uint8_t* buf, int len);
int rtsp_h264_sps_offset(const uint8_t* buf, int len);
int rtsp_h264_pps_offset(const uint8_t* buf, int len);
int rtsp_h264_iframe_offset(const uint8_t* buf, int len);
int rtsp_h265_vps_offset(const uint8_t* buf, int len);
int rtsp_h265_sps_offset(const uint8_t* buf, int len);
int rtsp_h265_pps_offset(const uint8_t* buf, int len);
int rtsp_h265_iframe_offset(const uint8_t* buf, int len);
/* Copies the SPS and PPS (each from past its start code up to the next
 * start code) into sps/pps.  *sps_len and *pps_len give the room of each
 * buffer on entry and the bytes copied on return (0 when a set is missing or
 * does not fit).  Returns the offset just past the first slice's start code
 * (type 1 or 5), or 0. */
int rtsp_h264_get_pps_sps(const uint8_t* buf, int len, uint8_t* pps, int* pps_len, uint8_t* sps, int* sps_len);
/* The same for H.265's VPS, SPS and PPS; returns the IDR offset + 4. */
int rtsp_h265_get_vps_pps_sps(const uint8_t* buf, int len, uint8_t* vps, int* vps_len, uint8_t* pps, int* pps_len,
                              uint8_t* sps, int* sps_len);
/* Prints up to 8 NAL units (type, offset of the start code, size up to the
 * next); 0, or -1 when there is none. */
int rtsp_printNalu(int codec, const uint8_t* buf, int len);

/* Codec numbers of the system from their names (any case); -1 unknown. */
int GetVideoEncoderType(const char* name);
int GetAudioEncoderType(const char* name);
/* The name of an audio codec number; "unknown" for others. */
const char* GetAudioEncoderTypeName(int type);

/* G.711 A-law and u-law sample conversions (the ITU-T tables). */
uint8_t alaw2ulaw(uint8_t a);
uint8_t ulaw2alaw(uint8_t u);
/* Fills a 44-byte RIFF/WAVE header: 16-bit PCM when pcm is non-zero, else
 * by codec name "g711a", "g711u" or "g726"; 0, or -1 for a null header or
 * an unknown codec. */
int add_wave_header(uint8_t* header, uint32_t data_len, int pcm, int channels, int rate, const char* codec);

/* Writes the play status to AUDIO_STATUS_FILE; 0, or -1. */
int WriteAudioPlayStatus(int status);
/* The status when it is 0, 1 or 2; else, or without the file, 0. */
int ReadAudioPlayStatus(void);
/* (pts + 500) / 1000 of the 64-bit microsecond time stamp, cut to 32 bits. */
double GetTimeStampU64FromU64pts(uint32_t low, uint32_t high);

/* ---- stream statistics ---------------------------------------------------- */

typedef struct MediaStatic {
    uint32_t frames_all;
    uint32_t bytes_all;
    uint32_t frames_interval;
    uint32_t bytes_interval;
    uint32_t start_ms;            /* monotonic milliseconds */
    uint32_t interval_start_ms;
    int32_t fps_all;
    int32_t kbps_all;
    int32_t fps_interval;
    int32_t kbps_interval;
    uint32_t key_bytes;
    uint32_t other_bytes;
    uint32_t key_max;
    uint32_t other_max;
    uint32_t key_min;
    uint32_t other_min;
    uint32_t key_count;
    uint32_t other_count;
} MediaStatic;
CAM_CHECK_SIZE(MediaStatic, 72);
CAM_CHECK_OFFSET(MediaStatic, fps_all, 24);
CAM_CHECK_OFFSET(MediaStatic, key_bytes, 40);

/* Clears the record and starts both times now; now. */
uint32_t MediaStatic_init(MediaStatic* s);
/* Counts one frame of size bytes (a key frame when key is non-zero). */
void MediaStatic_saveFrame(MediaStatic* s, uint32_t size, int key);
/* Computes the rates (0 over no elapsed time), prints them through
 * ShowString with the given way (and a header line when header is
 * non-zero), and starts a new interval; 0, or -1 for a null record. */
int MediaStatic_cal(int index, MediaStatic* s, int header, int way);

/* ---- shared memory pool ----------------------------------------------------
 * One segment, ftok("/opt/ch", 17), mode 0660: a page-rounded header, then
 * the stream memory sized by the product's memory layout. */

#define CMEM_PROJECT_ID     17
#define CMEM_MAGIC          "vqcm"
#define CMEM_MAX_USERS      32
#define CMEM_DEFAULT_SIZE   0xE00000u
#define CMEM_YUV_FLAG       "/opt/ch/flag.yuv"
#define CMEM_AUDIO2_FLAG    "/opt/ch/flag.audio2.encode"
#define CMEM_PCM2_FLAG      "/opt/ch/flag.pcm2.encode"

/* The pool header at the start of the segment. */
typedef struct CmemHead {
    char magic[4];          /* "vqcm", no terminator */
    int32_t nCreatePID;
    int32_t nAllocPID;      /* 0 while unclaimed */
    int32_t bAlloced;
    int32_t nOffset;        /* offset of the data area: the header size */
    int32_t nUsers;
    int32_t users[CMEM_MAX_USERS];   /* process ids; 0 marks a free slot */
} CmemHead;
CAM_CHECK_SIZE(CmemHead, 152);
CAM_CHECK_OFFSET(CmemHead, nOffset, 16);
CAM_CHECK_OFFSET(CmemHead, users, 24);

/* One buffer of a memory layout. */
typedef struct MemLayoutBuffer {
    uint32_t size;    /* bytes */
    uint32_t count;
} MemLayoutBuffer;

/* A product family's nine media buffers, in this order. */
typedef struct MemLayout {
    MemLayoutBuffer video1, video2, video3, mjpeg, audio, pcm, yuv, audio2, pcm2;
} MemLayout;
CAM_CHECK_SIZE(MemLayout, 72);

/* The built-in layouts; writable, adjusted in place by get_mem_layout and
 * init_mem_layout_size. */
extern MemLayout mem_layout_list_l1, mem_layout_list_l2, mem_layout_list_l3, mem_layout_list_l4,
    mem_layout_list_l5, mem_layout_list_l6, mem_layout_list_l7;
/* The header's address in this process; null until CMEM_init. */
extern CmemHead* g_pCmemHead;

/* The layout of the product (adjusted for the YUV flag and customer variant
 * 11); a library table. */
MemLayout* get_mem_layout(int product);
/* Total bytes of the nine buffers after the audio 2 / PCM 2 flags; prints
 * each size when verbose > 0.  The name is not used. */
int init_mem_layout_size(int product, const char* name, int verbose);
/* Joins the pool, creating it when missing; an existing pool is joined with
 * its own size.  0, or -1 (nothing kept). */
int CMEM_init(void);
/* Claims the data area (a second claim is reported and allowed); its
 * address, or null without a pool or for a size above the data size. */
void* CMEM_alloc(uint32_t size);
/* Releases the claim; 0. */
int CMEM_free(void);
/* The same address (the pool is mapped, not physical). */
void* CMEM_getPhys(void* addr);
/* The data area's address in this process, or null without a pool. */
void* CMEM_MMAP(void* addr, uint32_t size);
/* Leaves the pool (releases an own claim, frees the user slot); the segment
 * stays attached.  0. */
int CMEM_exit(void);
/* Prints the header; 0. */
int CMEM_show(void);
/* Detaches and removes the segment and forgets it; -1. */
int CMEM_delete_shm(void);
/* Bytes of the data area (0 without a pool). */
uint32_t CMEM_data_size(void);

/* ---- stream channel ---------------------------------------------------------
 * Requests to the stream service on module queue 21; one record for request
 * and reply.  The stream memory is the pool's data area. */

#define STREAM_SERVICE_INDEX  21
#define STREAM_RECORD_SIZE    264
#define STREAM_VOL_MAX_WRITE  232
#define STREAM_VOL_MAX_READ   128

enum {
    STREAM_CMD_MEMINFO = 1,
    STREAM_CMD_REGISTER = 2,
    STREAM_CMD_UNREGISTER = 3,
    STREAM_CMD_GET_VOL = 4,
    STREAM_CMD_ENTRY_INFO = 5,
    STREAM_CMD_READ_LOCK = 6,
    STREAM_CMD_READ_UNLOCK = 7,
    STREAM_CMD_WRITE_LOCK = 8,
    STREAM_CMD_WRITE_UNLOCK = 9,
    STREAM_CMD_WRITE_VOL = 10,
    STREAM_CMD_RESET = 11,
    STREAM_CMD_REGISTER_EX = 12
};

/* The stream request and reply record. */
typedef struct StreamMsgBuf {
    uint32_t type;       /* 21 in a request; the requester's index in a reply */
    int32_t src;
    int32_t cmd;
    int32_t result;
    uint8_t reserved[8];
    uint8_t data[240];
} StreamMsgBuf;
CAM_CHECK_SIZE(StreamMsgBuf, STREAM_RECORD_SIZE);
CAM_CHECK_OFFSET(StreamMsgBuf, src, 4);
CAM_CHECK_OFFSET(StreamMsgBuf, cmd, 8);
CAM_CHECK_OFFSET(StreamMsgBuf, result, 12);
CAM_CHECK_OFFSET(StreamMsgBuf, data, 24);

/* A locked entry (reply of a read lock). */
typedef struct StreamEntry {
    uint32_t offset;     /* from the start of the stream memory */
    uint32_t length;
    int32_t frame_type;  /* above 0: a reader may start here */
    uint32_t reserved;
    double time_stamp;
    uint32_t attr1;
    uint32_t attr2;
} StreamEntry;
CAM_CHECK_SIZE(StreamEntry, 32);
CAM_CHECK_OFFSET(StreamEntry, time_stamp, 16);
CAM_CHECK_OFFSET(StreamEntry, attr1, 24);

/* The current entry without locking it. */
typedef struct StreamEntryInfo {
    uint32_t length;
    int32_t frame_type;
    double time_stamp;
} StreamEntryInfo;
CAM_CHECK_SIZE(StreamEntryInfo, 16);

/* A stream's parameter sets as a reader gets them. */
typedef struct StreamVol {
    uint32_t length;
    uint8_t data[STREAM_VOL_MAX_READ];
} StreamVol;
CAM_CHECK_SIZE(StreamVol, 132);

/* Where the stream memory lies in the service's view. */
typedef struct StreamMemInfo {
    uint32_t address;
    uint32_t size;
} StreamMemInfo;
CAM_CHECK_SIZE(StreamMemInfo, 8);

/* Non-zero once this process joined the pool through the stream channel. */
extern int Testflag;

/* Opens the channel for this process index: joins the pool (50 tries, 100 ms
 * apart), makes the lock, opens or creates queue 21.  0, or -1 with all of it
 * undone. */
int StreamMsgInit(int process_index);
/* The same with one try at the pool and a wait for an existing queue. */
int StreamMsgInitWait(int process_index);
/* Closes the channel (later requests fail) and leaves the pool. */
void StreamMsgExit(void);
/* Clears the record and fills type, source and command; the record. */
StreamMsgBuf* fill_stream_msgbuf(int cmd, StreamMsgBuf* msg);
/* Each request below returns the service's result, or -1 without sending on
 * a closed channel or when the exchange fails.  Outputs are written as the
 * command table says: always (mem info, VOL, time difference) or only for a
 * result above 0 (entries, write lock words). */
int GetStreamMemInfo(StreamMemInfo* info);
int GetStreamVol(int stream, StreamVol* vol);
int RegisterStreamReader(int stream, uint32_t reader, double* time_diff, int variant);
int UnRegisterStreamReader(int stream, uint32_t reader);
int StreamGetEntryinfo(int stream, uint32_t reader, StreamEntryInfo* info);
int StreamReadLock(int stream, uint32_t reader, StreamEntry* entry);
int StreamReadUnlock(int stream, uint32_t reader);
int StreamWriteLock(uint32_t a, uint32_t b, uint32_t c, uint32_t out[2]);
int StreamWriteUnlock(uint32_t a, uint32_t b, uint32_t c, double time_stamp);
/* Sends at most 232 bytes of VOL data (a longer length is cut). */
int StreamWriteVOL(int stream, const void* vol, uint32_t length);
int StreamReset(void);

/* ---- stream reader thread and talk-back -------------------------------------
 * Process-local records: the words that hold addresses, thread handles and
 * callbacks are native. */

#define STREAM_LOST_FLAG      "/tmp/stream.lost.flag"
#define STREAM_VOL_AREA       192
#define TALK_PORT             9998
#define TALK_MAGIC            0xABCDEFDDu
#define TALK_AUDIO_MAGIC      0xEEBBAADDu
#define TALK_HEADER_SIZE      32
#define TALK_AUDIO_HEADER     12
#define TALK_AUDIO_MAX_DATA   4084
#define TALK_SEND_BUFFER      10240

enum { STREAM_REQ_REGISTER = 2, STREAM_REQ_UNREGISTER = 3, STREAM_REQ_VOL = 4, STREAM_REQ_ENTRY_INFO = 5,
       STREAM_REQ_READ_LOCK = 6, STREAM_REQ_READ_UNLOCK = 7, STREAM_REQ_REGISTER_EX = 12 };
/* Kinds of a delivery. */
enum { MEDIA_KIND_VIDEO = 0, MEDIA_KIND_AUDIO = 1, MEDIA_KIND_VOL = 2 };

/* What GetStreamData fills. */
typedef struct StreamData {
    uint8_t* addr;        /* the frame in this process (read lock) */
    uint32_t length;
    int32_t frame_type;
    uint32_t unused;
    double time_stamp;
    uint32_t attr1;
    uint32_t attr2;
    uint8_t vol[STREAM_VOL_AREA];
} StreamData;

typedef void (*media_read_callback)(int kind, uint8_t* data, uint32_t length, int32_t frame_type, double time_stamp,
                                    uint32_t attr1, uint32_t attr2, void* user);

/* One reader thread's context, owned by the caller. */
typedef struct MediaReadCtx {
    int32_t stream;       /* 0..8 */
    uint32_t reader;      /* reader id of every request */
    int32_t audio_read;   /* non-zero: audio entries are delivered */
    int32_t video;        /* above 0: the video stream is read */
    int32_t audio;        /* above 0: audio wanted (set by the thread for 2, 4, 6) */
    int32_t running;      /* set by start, cleared to stop; the thread clears it when it ends */
    int32_t start_back;   /* above 0: start 3000 ms back */
    pthread_t thread;     /* 0 when no thread */
    void* user;
    media_read_callback callback;
} MediaReadCtx;

/* The stream memory in this process; 0 while the interface is closed. */
extern uint8_t* virptr;

/* Opens the media server and stream channels and maps the stream memory;
 * 0, or -1. */
int StreamInterfaceInit(int process_index);
/* Unmaps the stream memory and closes both channels; 0. */
int StreamInterfaceRelease(void);
/* One request (2..7 or 12) on the stream channel into the record (a double
 * for registrations, a StreamData otherwise); the request's result, or -1
 * while the interface is closed, for another request, or for an entry that
 * does not lie inside the stream memory (it is unlocked again). */
int GetStreamData(int request, int stream, uint32_t reader, void* record);
/* Starts the reader thread of the context; 0, or -1. */
int start_media_read_thread(MediaReadCtx* ctx);
/* Stops and joins it; 0, or -1 for a null context. */
int stop_media_read_thread(MediaReadCtx* ctx);
/* Opens the talk-back socket (once) and keeps the talk id; 0, or -1. */
int OpenTalk(int talk_id);
/* Sends the payload to the local audio player (127.0.0.1:9998) in as many
 * datagrams as it needs; nothing while no socket is open.  0. */
int talk_playdata(const void* payload, int length);
/* Sends PCM or MP3 data with its audio header, 4084 bytes per datagram; 0. */
int talk_play_pcmdata(const void* data, int length, int rate, int channels);
int talk_play_mp3data(const void* data, int length);

CAMCORE_END_DECLS

#endif /* CAMCORE_MEDIA_H */
