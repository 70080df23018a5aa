/* Thin wrappers over POSIX threads, mutexes and condition variables, all with
 * default attributes. Each returns 1 on success and 0 on failure. */
#ifndef ZENNO_QUEUES_A_THREAD_H
#define ZENNO_QUEUES_A_THREAD_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

int a_thread_create(pthread_t *thread, void *(*function)(void *), void *argument);
/* Stores the thread's result in *result when result is not null. */
int a_thread_join(pthread_t thread, void **result);

int a_mutex_init(pthread_mutex_t *mutex);
int a_mutex_destroy(pthread_mutex_t *mutex);
int a_mutex_lock(pthread_mutex_t *mutex);
int a_mutex_unlock(pthread_mutex_t *mutex);

int a_condvar_init(pthread_cond_t *cond);
void a_condvar_destroy(pthread_cond_t *cond);
int a_condvar_broadcast(pthread_cond_t *cond);
int a_condvar_wait(pthread_cond_t *cond, pthread_mutex_t *mutex);

#ifdef __cplusplus
}
#endif

#endif
